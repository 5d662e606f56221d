/*
 * Starts a monitor's notices: a listener on the status source, plus one post queued on the main
 * loop that tells the status as it is now.
 */
#include "platform/gtk/NetworkReachabilityMonitor.h"

namespace pwk::gtk {

NetworkReachabilityMonitor::~NetworkReachabilityMonitor() {
  if (listener_) source_->removeListener(listener_);
}

bool NetworkReachabilityMonitor::startNotifier() {
  if (listener_) return true;
  // Both callbacks hold only a weak pointer, so a released monitor posts nothing.
  std::weak_ptr<NetworkReachabilityMonitor> weak = weak_from_this();
  listener_ = source_->addListener([weak] {
    if (auto self = weak.lock()) self->post();
  });
  // The first notice tells the status as it is now.
  main_->async([weak] {
    if (auto self = weak.lock()) self->post();
  });
  return true;
}

void NetworkReachabilityMonitor::post() {
  center_->postNotification(kReachabilityChangedNotification, static_cast<ReachabilityMonitor*>(this));
}

}  // namespace pwk::gtk
