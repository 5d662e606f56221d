#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <vector>

#include "platform/gtk/GObjectPtr.h"

namespace pwk::gtk {

// A few idle engine views kept for the next web view. WebKitGTK keeps part of
// every destroyed view that shared another's web process, so showing and
// closing screens would grow the app for good; a released view is emptied
// instead (a blank page, nothing connected, no parent) and handed out again.
class EngineViewPool {
 public:
  explicit EngineViewPool(std::size_t capacity) : capacity_(capacity) {}
  ~EngineViewPool();
  EngineViewPool(const EngineViewPool&) = delete;
  EngineViewPool& operator=(const EngineViewPool&) = delete;

  // An idle view whose blank page has finished loading, or null. Its old
  // page's events must not reach the screen that takes it.
  GObjectPtr<WebKitWebView> take();
  // Takes back a view nothing is connected to and nothing contains; kept if
  // there is room, destroyed otherwise.
  void giveBack(GObjectPtr<WebKitWebView> view);
  // Any idle view, ready or not: new views can share its web process.
  WebKitWebView* anyView() const;
  std::size_t size() const { return idle_.size(); }

 private:
  struct Idle {
    GObjectPtr<WebKitWebView> view;
    bool ready = false;
  };
  static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data);

  std::size_t capacity_;
  std::vector<Idle> idle_;
};

}  // namespace pwk::gtk
