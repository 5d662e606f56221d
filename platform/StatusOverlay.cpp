/*
 * Adds the overlay now and hides the topmost one later, unless this object is gone by then.
 */
#include "platform/StatusOverlay.h"

namespace pwk {

void StatusOverlay::showStatusString(const std::string& text, double timeout) {
  addTextOverlay(text, true);
  std::weak_ptr<StatusOverlay> weak = weak_from_this();
  main_->after(timeout, [weak] {
    if (auto self = weak.lock()) self->hideHUD();
  });
}

}  // namespace pwk
