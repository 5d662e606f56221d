/*
 * Loads the root's view, shows the window, then tells the root it appeared on the next turn.
 */
#include "platform/Window.h"

namespace pwk {

void Window::makeKeyAndVisible() {
  if (root_) root_->view();
  host_.showWindow();
  std::weak_ptr<ViewController> weak = root_;
  main_->async([weak] {
    if (auto root = weak.lock()) root->viewDidAppear(false);
  });
}

}  // namespace pwk
