/*
 * A reachability monitor that reports the shared source's status whatever its host, which is only
 * kept and returned. It must be owned by a shared_ptr before startNotifier is called, or its weak
 * pointer is empty and it never posts.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/gtk/NetworkStatusSource.h"

namespace pwk::gtk {

class NetworkReachabilityMonitor : public ReachabilityMonitor,
                                   public std::enable_shared_from_this<NetworkReachabilityMonitor> {
 public:
  NetworkReachabilityMonitor(std::string host, std::shared_ptr<NetworkStatusSource> source,
                             std::shared_ptr<NotificationCenter> center, std::shared_ptr<MainQueue> main)
      : host_(std::move(host)),
        source_(std::move(source)),
        center_(std::move(center)),
        main_(std::move(main)) {}
  ~NetworkReachabilityMonitor() override;

  bool startNotifier() override;
  int currentReachabilityStatus() override { return source_->status(); }
  const std::string& host() const { return host_; }

 private:
  void post();
  std::string host_;
  std::shared_ptr<NetworkStatusSource> source_;
  std::shared_ptr<NotificationCenter> center_;
  std::shared_ptr<MainQueue> main_;
  // The source's id for this monitor's listener, removed by the destructor; 0 before
  // startNotifier.
  int listener_ = 0;
};

}  // namespace pwk::gtk
