#pragma once

#include <memory>
#include <string>

namespace pwk {

enum NetworkStatus { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

// The name under which every monitor posts its change notice, with itself as sender.
inline constexpr const char* kReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

class ReachabilityMonitor {
 public:
  virtual ~ReachabilityMonitor() = default;
  // From now on, posts the change notice on the main thread whenever the
  // target's reachability changes. Stops when the monitor is released.
  virtual bool startNotifier() = 0;
  virtual int currentReachabilityStatus() = 0;
};

class Reachability {
 public:
  virtual ~Reachability() = default;
  virtual std::shared_ptr<ReachabilityMonitor> reachabilityForInternetConnection() = 0;
  virtual std::shared_ptr<ReachabilityMonitor> reachabilityWithHostName(const std::string& host) = 0;
};

}  // namespace pwk
