#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/Application.h"

namespace pwk::gtk {

// Tells the app delegate when the app becomes active and when it goes to the
// background, from the main window's state: active while the window is mapped
// and not minimised. Focus is deliberately no signal: the app's own dialogs
// take the focus and give it back, and without a window manager (a virtual
// display) nothing ever gives focus at all.
class WindowActivity {
 public:
  WindowActivity(GtkWindow* window, std::weak_ptr<ApplicationDelegate> delegate);
  ~WindowActivity();
  WindowActivity(const WindowActivity&) = delete;
  WindowActivity& operator=(const WindowActivity&) = delete;

  bool isActive() const { return active_; }

 private:
  void scheduleUpdate();
  void update();
  static gboolean onMapEvent(GtkWidget*, GdkEvent*, gpointer);
  static gboolean onUnmapEvent(GtkWidget*, GdkEvent*, gpointer);
  static gboolean onStateEvent(GtkWidget*, GdkEventWindowState*, gpointer);
  static gboolean onIdle(gpointer);

  GtkWindow* window_;
  std::weak_ptr<ApplicationDelegate> delegate_;
  bool mapped_ = false;
  bool iconified_ = false;
  bool active_ = false;
  bool wasActive_ = false;
  guint idle_ = 0;
};

}  // namespace pwk::gtk
