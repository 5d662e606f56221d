#pragma once

#include <memory>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/NavigationHost.h"
#include "platform/ViewController.h"

namespace pwk {

// A stack of view controllers under one navigation bar. The stack owns its
// view controllers; the host draws them.
class NavigationController : public ViewController {
 public:
  NavigationController(std::shared_ptr<ViewController> root, NavigationHost& host,
                       std::shared_ptr<MainQueue> main);

  void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
  void popViewControllerAnimated(bool animated);
  void setNavigationBarHidden(bool hidden, bool animated);
  bool isNavigationBarHidden() const { return barHidden_; }
  NavigationBar& navigationBar() { return host_.navigationBar(); }
  NavigationHost& host() const { return host_; }
  const std::shared_ptr<MainQueue>& mainQueue() const { return main_; }

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  std::shared_ptr<ViewController> topViewController() const;

  void loadView() override;
  void viewDidAppear(bool animated) override;

 private:
  void adopt(const std::shared_ptr<ViewController>& controller);
  void showTopItem();
  // The top controller's viewDidAppear, once the transition has been made.
  void scheduleAppear(bool animated);

  std::vector<std::shared_ptr<ViewController>> stack_;
  NavigationHost& host_;
  std::shared_ptr<MainQueue> main_;
  bool barHidden_ = false;
  bool rootShown_ = false;
};

}  // namespace pwk
