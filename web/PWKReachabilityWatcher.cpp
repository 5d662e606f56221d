/*
 * Keeps one watcher per process that tracks two reachability monitors: one for any internet
 * connection and one for the configured host probe. startListening registers for change notices
 * and starts both monitors. Each notice re-reads both monitors and updates their flags, logging a
 * line for each known status. The flags stay false until the first notice arrives. startListening
 * must run on a shared-owned watcher, which sharedWatcher provides.
 */
#include "web/PWKReachabilityWatcher.h"

#include "app/Process.h"
#include "config/Config.h"

namespace pwk {

namespace {

struct StatusLines {
  const char* wwan;
  const char* wifi;
  const char* down;
};

// An unknown status leaves the flag as it was and logs nothing.
void readStatus(ReachabilityMonitor* monitor, bool& active, Log& log, const StatusLines& lines) {
  // A missing monitor reads as -1 and falls to the default case. This means a notice arriving
  // before startListening changes neither flag.
  switch (monitor ? monitor->currentReachabilityStatus() : -1) {
    case ReachableViaWWAN:
      log.write(lines.wwan);
      active = true;
      break;
    case ReachableViaWiFi:
      log.write(lines.wifi);
      active = true;
      break;
    case NotReachable:
      log.write(lines.down);
      active = false;
      break;
    default:
      break;
  }
}

}  // namespace

std::shared_ptr<PWKReachabilityWatcher> PWKReachabilityWatcher::sharedWatcher() {
  auto& process = Process::current();
  // Created lazily and kept in the process, so every caller gets the same watcher.
  if (!process.sharedWatcher) process.sharedWatcher = std::make_shared<PWKReachabilityWatcher>();
  return process.sharedWatcher;
}

void PWKReachabilityWatcher::startListening() {
  auto& p = platform();
  // The handler holds only a weak pointer, so the notification center does not keep the watcher
  // alive, and a notice after its destruction is ignored.
  std::weak_ptr<PWKReachabilityWatcher> weak = shared_from_this();
  p.notifications->addObserver(std::static_pointer_cast<const void>(shared_from_this()),
                               kReachabilityChangedNotification, [weak](const Notification& notice) {
                                 if (auto watcher = weak.lock()) watcher->checkNetworkStatus(notice);
                               });
  _internetReachable = p.reachability->reachabilityForInternetConnection();
  _internetReachable->startNotifier();
  _hostReachable = p.reachability->reachabilityWithHostName(config::hostProbe());
  _hostReachable->startNotifier();
}

void PWKReachabilityWatcher::stopListening() { platform().notifications->removeObserver(this); }

void PWKReachabilityWatcher::checkNetworkStatus(const Notification&) {
  auto& log = *platform().log;
  // Both monitors are read afresh, whichever of them sent the notice.
  readStatus(_internetReachable.get(), internetActive_, log,
             {"The internet is working via WWAN.", "The internet is working via WIFI.", "The internet is down."});
  // The host flag is tracked independently of the internet flag, so the two can disagree.
  readStatus(_hostReachable.get(), hostActive_, log,
             {"A gateway to the host server is working via WWAN.", "A gateway to the host server is working via WIFI.",
              "A gateway to the host server is down."});
}

}  // namespace pwk
