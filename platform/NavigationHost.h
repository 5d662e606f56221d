#pragma once

#include <memory>

#include "platform/Geometry.h"
#include "platform/NavigationBar.h"
#include "platform/NavigationItem.h"
#include "platform/View.h"

namespace pwk {

class ViewController;

// The app's one window as the platform draws it: a navigation bar above a stack
// of page views. The window and navigation controller logic drives it.
class NavigationHost {
 public:
  virtual ~NavigationHost() = default;
  // The window's root view controller, as the window last set it: what a
  // client that shows itself over everything presents from. Held weakly; the
  // window owns it.
  std::shared_ptr<ViewController> rootViewController() const { return root_.lock(); }
  void setRootViewController(std::weak_ptr<ViewController> root) { root_ = std::move(root); }
  virtual NavigationBar& navigationBar() = 0;
  virtual void setWindowBackgroundColor(Color color) = 0;
  // Makes the window key and visible.
  virtual void showWindow() = 0;
  // The first page pushed is the root and shows without a transition.
  virtual void pushPage(std::shared_ptr<View> page, bool animated) = 0;
  virtual void popPage(bool animated) = 0;
  virtual void setNavigationBarHidden(bool hidden, bool animated) = 0;
  // Shows the top page's navigation item; canGoBack tells whether the
  // standard back button would apply.
  virtual void showNavigationItem(const NavigationItem& item, bool canGoBack) = 0;
  // A modal layer over the whole window, bar included; layers stack.
  virtual void presentModal(std::shared_ptr<View> view, bool animated) = 0;
  // Takes off the layer of that view, wherever it is in the stack: a layer
  // laid over it since stays. Nothing when the view is no layer.
  virtual void dismissModal(const View& view, bool animated) = 0;
  // Whether the view is one of the modal layers now.
  virtual bool isModal(const View& view) const = 0;

 private:
  std::weak_ptr<ViewController> root_;
};

}  // namespace pwk
