#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/View.h"

namespace pwk {

// What the navigation bar shows while its view controller is on top.
class NavigationItem {
 public:
  const std::string& title() const { return title_; }
  void setTitle(const std::string& title) {
    title_ = title;
    changed();
  }
  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool hides) {
    hidesBackButton_ = hides;
    changed();
  }
  // The custom view of the left bar button item.
  std::shared_ptr<View> leftBarButtonView() const { return leftBarButtonView_; }
  void setLeftBarButtonView(std::shared_ptr<View> view) {
    leftBarButtonView_ = std::move(view);
    changed();
  }
  // Set by whoever draws the bar.
  void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

 private:
  void changed() {
    if (onChange_) onChange_();
  }
  std::string title_;
  bool hidesBackButton_ = false;
  std::shared_ptr<View> leftBarButtonView_;
  std::function<void()> onChange_;
};

}  // namespace pwk
