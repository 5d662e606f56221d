/*
 * Finds the web view that gets keys by searching the top layer's view tree.
 */
#include "platform/KeyboardFocus.h"

#include "platform/WebView.h"

namespace pwk {

namespace {

// Children last to first, each subtree before its parent, so a later-laid view wins over earlier
// siblings and its parent; null when none.
std::shared_ptr<WebView> frontWebView(const std::shared_ptr<View>& view) {
  const auto& subviews = view->subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    if (auto found = frontWebView(*it)) return found;
  }
  return std::dynamic_pointer_cast<WebView>(view);
}

}  // namespace

std::shared_ptr<WebView> keyboardHolder(const std::vector<std::shared_ptr<View>>& pages,
                                        const std::vector<std::shared_ptr<View>>& modals) {
  // Any modal hides every page, so pages count only without modals.
  const auto& layers = modals.empty() ? pages : modals;
  if (layers.empty() || !layers.back()) return nullptr;
  return frontWebView(layers.back());
}

}  // namespace pwk
