#pragma once

#include <memory>
#include <string>

#include "platform/Dispatch.h"

namespace pwk {

// The text-only progress overlay (no activity indicator) laid over the
// application's last window. Overlays stack: every show adds one on top, and
// every delayed hide takes away whichever is on top when it fires, which may
// be one that a later show added.
class StatusOverlay : public std::enable_shared_from_this<StatusOverlay> {
 public:
  explicit StatusOverlay(std::shared_ptr<MainQueue> main) : main_(std::move(main)) {}
  virtual ~StatusOverlay() = default;

  // Shows the text for one second.
  void showStatusString(const std::string& text) { showStatusString(text, 1.0); }
  // Shows the text and hides the topmost overlay once `timeout` seconds have
  // passed on the main run loop. The hide is never cancelled.
  void showStatusString(const std::string& text, double timeout);
  // Hides the topmost overlay of the last window now; nothing when it has none.
  void hideHUD() { hideTopmostOverlay(true); }

 protected:
  // Puts a new overlay with the text on top of the application's last window
  // (the last one in its window list at this moment).
  virtual void addTextOverlay(const std::string& text, bool animated) = 0;
  // Hides the topmost overlay of the application's last window at this moment
  // and removes it from the window once hidden; nothing when it holds none.
  virtual void hideTopmostOverlay(bool animated) = 0;

 private:
  std::shared_ptr<MainQueue> main_;
};

}  // namespace pwk
