#include "platform/gtk/EngineViewPool.h"

#include <algorithm>

namespace pwk::gtk {

EngineViewPool::~EngineViewPool() {
  for (auto& idle : idle_) g_signal_handlers_disconnect_by_data(idle.view.get(), this);
}

GObjectPtr<WebKitWebView> EngineViewPool::take() {
  auto it = std::find_if(idle_.begin(), idle_.end(), [](const Idle& idle) { return idle.ready; });
  if (it == idle_.end()) return nullptr;
  GObjectPtr<WebKitWebView> view = std::move(it->view);
  idle_.erase(it);
  g_signal_handlers_disconnect_by_data(view.get(), this);
  return view;
}

void EngineViewPool::giveBack(GObjectPtr<WebKitWebView> view) {
  if (!view || idle_.size() >= capacity_) return;
  WebKitWebView* engine = view.get();
  // The next screen sets its own colour, if any.
  GdkRGBA white{1, 1, 1, 1};
  webkit_web_view_set_background_color(engine, &white);
  idle_.push_back({std::move(view), false});
  g_signal_connect(engine, "load-changed", G_CALLBACK(onLoadChanged), this);
  // Replaces the old page, its scripts and timers with it.
  webkit_web_view_load_uri(engine, "about:blank");
}

WebKitWebView* EngineViewPool::anyView() const { return idle_.empty() ? nullptr : idle_.front().view.get(); }

void EngineViewPool::onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  // Only the blank page's own finish: the old page's stopped load may report
  // its end after the blank one has started.
  if (event != WEBKIT_LOAD_FINISHED || webkit_web_view_is_loading(view) ||
      g_strcmp0(webkit_web_view_get_uri(view), "about:blank") != 0)
    return;
  auto* self = static_cast<EngineViewPool*>(data);
  for (auto& idle : self->idle_) {
    if (idle.view.get() == view) idle.ready = true;
  }
}

}  // namespace pwk::gtk
