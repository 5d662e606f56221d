#pragma once

#include <glib-object.h>

#include <memory>

namespace pwk::gtk {

// Owns one reference of a GObject: `GObjectPtr<WebKitWebView> view(...)`.
struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes a new reference (sinking a floating one) for an owner that keeps it.
template <class T>
GObjectPtr<T> retain(T* object) {
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref_sink(object)) : nullptr);
}

// Owns a g_malloc'ed block such as a string GLib hands over.
struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

}  // namespace pwk::gtk
