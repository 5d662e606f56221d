#include "web/PWKReachabilityWatcher.h"

#include "app/Process.h"
#include "config/Config.h"

namespace pwk {

std::shared_ptr<PWKReachabilityWatcher> PWKReachabilityWatcher::sharedWatcher() {
  auto& process = Process::current();
  if (!process.sharedWatcher) process.sharedWatcher = std::make_shared<PWKReachabilityWatcher>();
  return process.sharedWatcher;
}

void PWKReachabilityWatcher::startListening() {
  auto& p = platform();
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
  switch (_internetReachable ? _internetReachable->currentReachabilityStatus() : -1) {
    case ReachableViaWWAN:
      log.write("The internet is working via WWAN.");
      internetActive_ = true;
      break;
    case ReachableViaWiFi:
      log.write("The internet is working via WIFI.");
      internetActive_ = true;
      break;
    case NotReachable:
      log.write("The internet is down.");
      internetActive_ = false;
      break;
    default:
      break;
  }
  switch (_hostReachable ? _hostReachable->currentReachabilityStatus() : -1) {
    case ReachableViaWWAN:
      log.write("A gateway to the host server is working via WWAN.");
      hostActive_ = true;
      break;
    case ReachableViaWiFi:
      log.write("A gateway to the host server is working via WIFI.");
      hostActive_ = true;
      break;
    case NotReachable:
      log.write("A gateway to the host server is down.");
      hostActive_ = false;
      break;
    default:
      break;
  }
}

}  // namespace pwk
