/*
 * Tests PWKReachabilityWatcher, the shared object that turns reachability monitor notices into two
 * flags and one log line per monitor. startListening makes an internet monitor and a host monitor
 * that probes config::hostProbe(). Any notice re-reads both statuses, updates internetActive and
 * hostActive, and logs a line for each. stopListening leaves the flags as they are, and a later
 * start replaces both monitors. The app delegate registers the watcher on each activation, and
 * entering the background ends every registration.
 */
#include <gtest/gtest.h>

#include "config/Config.h"
#include "tests/support/AppFixture.h"

namespace pwk {
namespace {

using test::AppFixture;
using test::FreshProcess;

TEST(Reachability, NoUntilTheFirstNoticeThenTheInternetMonitorDecides) {
  FreshProcess p;
  auto watcher = PWKReachabilityWatcher::sharedWatcher();
  EXPECT_FALSE(watcher->internetActive());
  watcher->startListening();
  auto internet = p.t.reachability->latest(false);
  auto host = p.t.reachability->latest(true);
  ASSERT_TRUE(internet && host);
  EXPECT_TRUE(internet->started && host->started);
  EXPECT_EQ(host->host, config::hostProbe());
  EXPECT_FALSE(watcher->internetActive()) << "starting reports nothing by itself";

  struct Case {
    int internet, host;
    bool internetActive, hostActive;
    std::vector<std::string> lines;
  };
  // Cases run in order and each starts from the flags the one before left, so the unknown-value
  // row expects exactly the true and false the third row set.
  const Case cases[] = {
      {ReachableViaWiFi, ReachableViaWWAN, true, true,
       {"The internet is working via WIFI.", "A gateway to the host server is working via WWAN."}},
      {NotReachable, ReachableViaWiFi, false, true,
       {"The internet is down.", "A gateway to the host server is working via WIFI."}},
      {ReachableViaWWAN, NotReachable, true, false,
       {"The internet is working via WWAN.", "A gateway to the host server is down."}},
      // Unknown values change nothing and log nothing.
      {7, 7, true, false, {}},
  };
  for (const auto& c : cases) {
    p.t.log->lines.clear();
    // Setting the status directly sends no notice; only the host change below makes the watcher
    // read it.
    internet->status = c.internet;
    host->change(c.host);  // a notice from the host monitor re-reads both
    EXPECT_EQ(watcher->internetActive(), c.internetActive);
    EXPECT_EQ(watcher->hostActive(), c.hostActive);
    EXPECT_EQ(p.t.log->lines, c.lines);
  }
}

TEST(Reachability, StoppedWatcherKeepsItsFlagsAndRestartReplacesTheMonitors) {
  FreshProcess p;
  auto watcher = PWKReachabilityWatcher::sharedWatcher();
  watcher->startListening();
  std::weak_ptr<test::TestReachabilityMonitor> firstInternet = p.t.reachability->latest(false);
  firstInternet.lock()->change(ReachableViaWiFi);
  EXPECT_TRUE(watcher->internetActive());

  watcher->stopListening();
  firstInternet.lock()->change(NotReachable);
  EXPECT_TRUE(watcher->internetActive()) << "no notices while stopped";

  watcher->startListening();
  EXPECT_TRUE(firstInternet.expired()) << "the earlier monitor is released";
  auto second = p.t.reachability->latest(false);
  p.t.log->lines.clear();
  second->change(NotReachable);
  EXPECT_FALSE(watcher->internetActive());
  // Two lines, because a notice from the internet monitor also re-reads the new host monitor.
  EXPECT_EQ(p.t.log->lines.size(), 2u);
}

TEST(Reachability, TwoActivationsWithoutBackgroundRegisterTwice) {
  AppFixture app;
  app.launch();
  app.delegate->applicationDidBecomeActive();
  app.delegate->applicationDidBecomeActive();
  app.t.log->lines.clear();
  app.t.reachability->latest(false)->change(ReachableViaWiFi);
  EXPECT_EQ(app.t.log->lines.size(), 4u) << "each notice is handled twice, with the same result";
  EXPECT_TRUE(PWKReachabilityWatcher::sharedWatcher()->internetActive());

  app.delegate->applicationDidEnterBackground();
  app.t.log->lines.clear();
  app.t.reachability->latest(false)->change(NotReachable);
  // One background ends both registrations, so the notice goes unheard and the flag keeps its
  // earlier true.
  EXPECT_TRUE(app.t.log->lines.empty());
  EXPECT_TRUE(PWKReachabilityWatcher::sharedWatcher()->internetActive());
}

}  // namespace
}  // namespace pwk
