// A second `pellowick` started while the app runs hands what it was given to
// the running app over the session bus, as a return URL from another app
// arrives on the desktop. Each test has a session bus of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <regex>

#include "config/Config.h"
#include "tests/e2e/E2EHarness.h"
#include "tests/e2e/X11Windows.h"

namespace pwk::e2e {
namespace {

class HandOver : public testing::Test {
 protected:
  void SetUp() override {
    server.serve("/home/", reply(200, page("Home"), "text/html"));
    // dbus-run-session keeps the bus for exactly as long as the first app
    // runs; the shell tells the bus's address and its own pid, which the app
    // then takes over.
    first = std::make_unique<SpawnedApp>(
        std::vector<std::string>{"dbus-run-session", "--", "/bin/sh", "-c",
                                 "echo \"$$ $DBUS_SESSION_BUS_ADDRESS\"; exec \"$0\"", PWK_APP_BINARY},
        appEnvironment(home, server.origin()), true);
    std::smatch m;
    std::string told = first->readLine();
    ASSERT_TRUE(std::regex_match(told, m, std::regex("([0-9]+) (.+)"))) << told;
    firstPid = std::stoi(m[1]);
    bus = m[2];
    ASSERT_TRUE(waitFor([&] { return homeRequests() == 1; }))
        << "the first app never asked for its home page";
  }

  void TearDown() override {
    // The bus session ends when its app does.
    if (firstPid > 0) kill(firstPid, SIGTERM);
    if (first) {
      EXPECT_TRUE(first->waitForExit()) << "the first app outlived SIGTERM";
    }
  }

  // Starts `pellowick args...` on the same bus; its wait status once it has
  // exited, absent when it still runs at the deadline.
  std::optional<int> startSecond(const std::vector<std::string>& args) {
    std::vector<std::string> argv{PWK_APP_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> settings = appEnvironment(home, server.origin());
    settings.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);
    SpawnedApp second(argv, settings);
    return second.waitForExit();
  }

  std::size_t homeRequests() const {
    std::size_t n = 0;
    for (auto& r : server.requests()) n += r.path == "/home/";
    return n;
  }

  bool firstRuns() const { return kill(firstPid, 0) == 0; }

  ScratchHome home;
  test::SoupTestServer server;
  std::unique_ptr<SpawnedApp> first;
  pid_t firstPid = 0;
  std::string bus;
};

TEST_F(HandOver, ASecondStartEndsAtOnceAndLeavesTheRunningApp) {
  auto status = startSecond({});
  ASSERT_TRUE(status) << "the second start kept running: it did not find the first";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  // A second app of its own would have asked for the home page again.
  waitFor([] { return false; }, 1);
  EXPECT_EQ(homeRequests(), 1u);
  EXPECT_TRUE(firstRuns());
}

TEST_F(HandOver, AReturnURLGivenToASecondStartIsRoutedInTheRunningApp) {
  auto handed = [&](const std::string& arg) {
    auto status = startSecond({arg});
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
  };
  // Nothing a second start is given stops the running app: no URL at all, a
  // huge one, broken escapes, a scheme nobody claims.
  for (const std::string& odd :
       {std::string(""), "tencent" + config::qqAppId() + "://share?result=0&x=" + std::string(100000, 'a'),
        "tencent" + config::qqAppId() + "://login?result=%zz%&openid=%",
        std::string("nobody-claims:%00%FF")}) {
    EXPECT_TRUE(handed(odd)) << odd.substr(0, 80);
  }
  EXPECT_TRUE(firstRuns());

  // WeChat's return URL, its scheme in capitals: the running app routes it to
  // the WeChat client, whose launch notice the app shows as an alert.
  std::string scheme = config::weixinAppId();
  for (auto& c : scheme) c = static_cast<char>(g_ascii_toupper(c));
  ASSERT_TRUE(handed(scheme + "://request?kind=launch"));
  std::vector<std::string> titles;
  EXPECT_TRUE(waitFor([&] {
    titles = windowTitlesOf(firstPid);
    return std::count(titles.begin(), titles.end(), "从微信启动") > 0;
  })) << "the running app did not show WeChat's launch notice; its windows: "
      << testing::PrintToString(titles);
  EXPECT_EQ(homeRequests(), 1u);
}

}  // namespace
}  // namespace pwk::e2e
