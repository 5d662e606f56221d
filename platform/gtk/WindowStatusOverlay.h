#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/StatusOverlay.h"
#include "platform/gtk/GObjectPtr.h"

namespace pwk::gtk {

class StackWindow;

// The status overlay on the desktop: a dark rounded label in the middle of the
// app's window, above its pages, its bar and whatever is presented over them.
// Overlays stack on the window; each fades in and out.
class WindowStatusOverlay : public StatusOverlay {
 public:
  WindowStatusOverlay(std::shared_ptr<MainQueue> main, std::weak_ptr<StackWindow> window);
  ~WindowStatusOverlay() override;

  // The texts of the overlays on the window that are not going away, bottom
  // to top, read from the window's widgets.
  std::vector<std::string> shownTexts() const;

 protected:
  void addTextOverlay(const std::string& text, bool animated) override;
  void hideTopmostOverlay(bool animated) override;

 private:
  std::weak_ptr<StackWindow> window_;
  GObjectPtr<GtkCssProvider> css_;
};

}  // namespace pwk::gtk
