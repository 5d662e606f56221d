/*
 * Each call makes a new monitor over the same status source, centre and main queue; the internet
 * monitor is the one whose host is empty.
 */
#include "platform/gtk/NetworkReachability.h"

#include "platform/gtk/NetworkReachabilityMonitor.h"

namespace pwk::gtk {

std::shared_ptr<ReachabilityMonitor> NetworkReachability::reachabilityForInternetConnection() {
  return std::make_shared<NetworkReachabilityMonitor>("", source_, center_, main_);
}

std::shared_ptr<ReachabilityMonitor> NetworkReachability::reachabilityWithHostName(const std::string& host) {
  return std::make_shared<NetworkReachabilityMonitor>(host, source_, center_, main_);
}

}  // namespace pwk::gtk
