#pragma once

#include <memory>

#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"

namespace pwk {

// Whether the internet can be reached, as of the latest change notice.
class PWKReachabilityWatcher : public std::enable_shared_from_this<PWKReachabilityWatcher> {
 public:
  static std::shared_ptr<PWKReachabilityWatcher> sharedWatcher();

  void checkNetworkStatus(const Notification& notice);
  // Listens with two new monitors, replacing the earlier ones.
  void startListening();
  void stopListening();

  bool internetActive() const { return internetActive_; }
  void setInternetActive(bool active) { internetActive_ = active; }
  bool hostActive() const { return hostActive_; }
  void setHostActive(bool active) { hostActive_ = active; }

 private:
  std::shared_ptr<ReachabilityMonitor> _internetReachable;
  std::shared_ptr<ReachabilityMonitor> _hostReachable;
  bool internetActive_ = false;
  bool hostActive_ = false;
};

}  // namespace pwk
