#pragma once

#include <memory>

#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/gtk/NetworkStatusSource.h"

namespace pwk::gtk {

// Reachability monitors over the network status. A started monitor posts its
// change notice once it knows the status (on the next turn of the main loop)
// and again on every change, like the phone's monitors do on their first
// scheduling. A host monitor follows the general status: probing a public host
// would cost a lookup at every activation and, on a machine without internet
// access, could only report what the general status already tells.
class NetworkReachability : public Reachability {
 public:
  NetworkReachability(std::shared_ptr<NetworkStatusSource> source, std::shared_ptr<NotificationCenter> center,
                      std::shared_ptr<MainQueue> main)
      : source_(std::move(source)), center_(std::move(center)), main_(std::move(main)) {}

  std::shared_ptr<ReachabilityMonitor> reachabilityForInternetConnection() override;
  std::shared_ptr<ReachabilityMonitor> reachabilityWithHostName(const std::string& host) override;
  NetworkStatusSource& source() { return *source_; }

 private:
  std::shared_ptr<NetworkStatusSource> source_;
  std::shared_ptr<NotificationCenter> center_;
  std::shared_ptr<MainQueue> main_;
};

}  // namespace pwk::gtk
