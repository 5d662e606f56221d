#pragma once

#include <functional>
#include <string>

#include "platform/Device.h"

namespace pwk::gtk {

// The machine as the app sees it: the OS release's version (Debian 12 gives
// "12", so the app takes its newest-system paths), a tablet-class device, and
// the window standing in for the screen (its shape gives the orientation). There is no status bar on a
// desktop, so the application frame is the whole window.
class DesktopDevice : public Device {
 public:
  // windowSize: the window's current size (its content area).
  explicit DesktopDevice(std::function<Rect()> windowSize) : windowSize_(std::move(windowSize)) {}

  std::string systemVersion() override;
  Idiom userInterfaceIdiom() override { return Idiom::Pad; }
  // The window's shape: portrait when it is taller than wide.
  InterfaceOrientation interfaceOrientation() override;
  Rect screenBounds() override { return windowSize_(); }
  Rect applicationFrame() override { return windowSize_(); }

  // VERSION_ID of an os-release text, unquoted; "" when there is none.
  static std::string versionIdFromOsRelease(const std::string& text);

 private:
  std::function<Rect()> windowSize_;
};

}  // namespace pwk::gtk
