/*
 * Turns the main window's map, unmap and window-state signals into lifecycle calls on a weakly
 * held delegate. Each handler updates mapped_ or iconified_ and asks scheduleUpdate for one idle
 * callback. onIdle clears idle_ and runs update, which takes active as mapped and not iconified
 * and calls the delegate only when that value changes. The destructor removes a pending idle
 * source and disconnects the handlers, so neither can reach a destroyed object.
 */
#include "platform/gtk/WindowActivity.h"

namespace pwk::gtk {

WindowActivity::WindowActivity(GtkWindow* window, std::weak_ptr<ApplicationDelegate> delegate)
    : window_(window), delegate_(std::move(delegate)) {
  g_signal_connect(window_, "map-event", G_CALLBACK(onMapEvent), this);
  g_signal_connect(window_, "unmap-event", G_CALLBACK(onUnmapEvent), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(onStateEvent), this);
}

WindowActivity::~WindowActivity() {
  if (idle_) g_source_remove(idle_);
  g_signal_handlers_disconnect_by_data(window_, this);
}

gboolean WindowActivity::onMapEvent(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<WindowActivity*>(data);
  self->mapped_ = true;
  self->scheduleUpdate();
  // Returning FALSE lets other handlers of the event run too.
  return FALSE;
}

gboolean WindowActivity::onUnmapEvent(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<WindowActivity*>(data);
  self->mapped_ = false;
  self->scheduleUpdate();
  return FALSE;
}

gboolean WindowActivity::onStateEvent(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<WindowActivity*>(data);
  // WITHDRAWN counts as iconified, so a withdrawn window is inactive even while mapped_ is true.
  self->iconified_ =
      (event->new_window_state & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)) != 0;
  self->scheduleUpdate();
  return FALSE;
}

// The delegate hears of a change on a turn of its own: never inside the
// launch that showed the window, and once for a burst of window events.
void WindowActivity::scheduleUpdate() {
  if (!idle_) idle_ = g_idle_add(onIdle, this);
}

gboolean WindowActivity::onIdle(gpointer data) {
  auto* self = static_cast<WindowActivity*>(data);
  self->idle_ = 0;
  self->update();
  return G_SOURCE_REMOVE;
}

void WindowActivity::update() {
  bool active = mapped_ && !iconified_;
  // A burst such as unmap then map before the idle runs ends where it started, so no call goes
  // out.
  if (active == active_) return;
  active_ = active;
  auto delegate = delegate_.lock();
  if (!delegate) return;
  if (active) {
    // The first activation skips applicationWillEnterForeground. For example, showing the window
    // gives only DidBecomeActive, while minimising and restoring it later gives
    // WillEnterForeground, then DidBecomeActive.
    if (wasActive_) delegate->applicationWillEnterForeground();
    wasActive_ = true;
    delegate->applicationDidBecomeActive();
  } else {
    delegate->applicationWillResignActive();
    delegate->applicationDidEnterBackground();
  }
}

}  // namespace pwk::gtk
