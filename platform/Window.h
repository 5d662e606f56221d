#pragma once

#include <memory>

#include "platform/Dispatch.h"
#include "platform/Geometry.h"
#include "platform/NavigationHost.h"
#include "platform/ViewController.h"

namespace pwk {

// The app's one window.
class Window {
 public:
  Window(Rect frame, NavigationHost& host, std::shared_ptr<MainQueue> main)
      : frame_(frame), host_(host), main_(std::move(main)) {}

  Rect frame() const { return frame_; }
  void setBackgroundColor(Color color) { host_.setWindowBackgroundColor(color); }
  std::shared_ptr<ViewController> rootViewController() const { return root_; }
  void setRootViewController(std::shared_ptr<ViewController> root) {
    root_ = std::move(root);
    host_.setRootViewController(root_);
  }
  // Loads the root view controller's view (and so starts its page loading),
  // shows the window, and lets the root appear on the next turn.
  void makeKeyAndVisible();

 private:
  Rect frame_;
  NavigationHost& host_;
  std::shared_ptr<MainQueue> main_;
  std::shared_ptr<ViewController> root_;
};

}  // namespace pwk
