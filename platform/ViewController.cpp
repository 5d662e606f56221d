#include "platform/ViewController.h"

namespace pwk {

std::shared_ptr<View> ViewController::view() {
  if (!view_) {
    loadView();
    viewDidLoad();
  }
  return view_;
}

void ViewController::loadView() { view_ = std::make_shared<View>(); }

}  // namespace pwk
