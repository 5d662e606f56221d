/*
 * Keeps the stack of page controllers and mirrors each change onto the host: pushes and pops go to
 * the host's page stack, the top controller's navigation item is shown whenever it or the top
 * changes, and the new top hears viewDidAppear on a later main-queue turn. The root reaches the
 * host only when this controller's own view is loaded.
 */
#include "platform/NavigationController.h"

namespace pwk {

NavigationController::NavigationController(std::shared_ptr<ViewController> root,
                                           NavigationHost& host, std::shared_ptr<MainQueue> main)
    : host_(host), main_(std::move(main)) {
  // A null root leaves the stack empty, so loadView hands nothing to the host and
  // topViewController returns null.
  if (root) stack_.push_back(std::move(root));
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
  return stack_.empty() ? nullptr : stack_.back();
}

void NavigationController::adopt(const std::shared_ptr<ViewController>& controller) {
  controller->navigationController_ =
      std::static_pointer_cast<NavigationController>(shared_from_this());
  std::weak_ptr<ViewController> weak = controller;
  std::weak_ptr<ViewController> weakSelf = shared_from_this();
  // Both captures are weak, so the item's callback keeps neither the page nor this stack alive; it
  // refreshes the bar only while its page is on top, so edits to a covered page wait until it is
  // uncovered.
  controller->navigationItem().setOnChange([weakSelf, weak] {
    auto self = std::static_pointer_cast<NavigationController>(weakSelf.lock());
    auto c = weak.lock();
    if (self && c && c == self->topViewController()) self->showTopItem();
  });
}

void NavigationController::showTopItem() {
  if (auto top = topViewController()) host_.showNavigationItem(top->navigationItem(), stack_.size() > 1);
}

void NavigationController::loadView() {
  // The navigation controller's own view is the host; loading it loads the root page.
  ViewController::loadView();
  // rootShown_ keeps the root from being pushed to the host twice.
  if (rootShown_ || stack_.empty()) return;
  rootShown_ = true;
  adopt(stack_.front());
  host_.pushPage(stack_.front()->view(), false);
  showTopItem();
}

void NavigationController::viewDidAppear(bool animated) {
  if (auto top = topViewController()) top->viewDidAppear(animated);
}

void NavigationController::scheduleAppear(bool animated) {
  std::weak_ptr<ViewController> weakTop = topViewController();
  main_->async([weakTop, animated] {
    if (auto top = weakTop.lock()) top->viewDidAppear(animated);
  });
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller,
                                              bool animated) {
  if (!controller) return;
  view();
  adopt(controller);
  stack_.push_back(controller);
  host_.pushPage(controller->view(), animated);
  showTopItem();
  scheduleAppear(animated);
}

void NavigationController::popViewControllerAnimated(bool animated) {
  // The root is never popped: with one controller or none this does nothing.
  if (stack_.size() < 2) return;
  auto popped = stack_.back();
  stack_.pop_back();
  popped->navigationItem().setOnChange(nullptr);
  // Off the stack, it has no navigation of its own: a late report of its
  // (a wall it showed closing) must not act on whatever page is on top now.
  popped->navigationController_.reset();
  host_.popPage(animated);
  showTopItem();
  scheduleAppear(animated);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
  barHidden_ = hidden;
  host_.setNavigationBarHidden(hidden, animated);
}

}  // namespace pwk
