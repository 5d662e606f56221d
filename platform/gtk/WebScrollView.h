#pragma once

#include <functional>
#include <memory>

#include "platform/View.h"
#include "platform/gtk/WidgetView.h"

namespace pwk::gtk {

// The scrolling part of a desktop web view. The engine scrolls the page itself;
// what is added here (the refresh control, a pull-to-refresh view) is handed to
// the web view, which shows it over the page.
class WebScrollView : public ScrollView {
 public:
  using ScrollView::ScrollView;
  void setOnSubview(std::function<void(const std::shared_ptr<View>&)> onSubview) {
    onSubview_ = std::move(onSubview);
  }
  void addSubview(std::shared_ptr<View> view) override {
    if (!view) return;
    ScrollView::addSubview(view);
    if (onSubview_) onSubview_(view);
  }

 protected:
  void willRemoveSubview(View& subview) override { detachSubviewWidget(*this, subview); }

 private:
  std::function<void(const std::shared_ptr<View>&)> onSubview_;
};

}  // namespace pwk::gtk
