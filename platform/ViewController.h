#pragma once

#include <memory>
#include <string>

#include "platform/NavigationItem.h"
#include "platform/View.h"

namespace pwk {

class NavigationController;

class ViewController : public std::enable_shared_from_this<ViewController> {
 public:
  ViewController() = default;
  virtual ~ViewController() = default;
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  // Loads the view on first use (loadView, then viewDidLoad).
  std::shared_ptr<View> view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(std::shared_ptr<View> view) { view_ = std::move(view); }

  virtual void loadView();
  virtual void viewDidLoad() {}
  // Each time the view comes on screen.
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void didReceiveMemoryWarning() {}

  NavigationItem& navigationItem() { return navigationItem_; }
  // The title is the navigation item's title.
  std::string title() const { return navigationItem_.title(); }
  void setTitle(const std::string& title) { navigationItem_.setTitle(title); }
  bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
  void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }

  std::shared_ptr<NavigationController> navigationController() const {
    return navigationController_.lock();
  }

 private:
  friend class NavigationController;
  std::shared_ptr<View> view_;
  NavigationItem navigationItem_;
  bool hidesBottomBarWhenPushed_ = false;
  std::weak_ptr<NavigationController> navigationController_;
};

}  // namespace pwk
