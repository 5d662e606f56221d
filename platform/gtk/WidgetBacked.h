#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/Geometry.h"

namespace pwk {
class View;
}

namespace pwk::gtk {

// A view that the desktop draws with a GTK widget.
class WidgetBacked {
 public:
  virtual ~WidgetBacked() = default;
  virtual GtkWidget* widget() const = 0;
};

// The widget of a view of this platform, or nullptr for a view made elsewhere.
GtkWidget* widgetOf(const View& view);

// Places a child view's widget over a parent's overlay by its frame. A child
// laid over a parent already on screen takes the keyboard, as a layer does. Frames come
// from a fixed screen size while the window can be resized, so a child that spans
// its parent's whole width or height keeps spanning it as the window changes,
// the way a flexible autoresizing view would; others keep their position and size.
void placeOnOverlay(GtkOverlay* overlay, Rect parentFrame, View& child);

// Gives the keyboard to the first widget under w that takes it, so that a
// screen's own keys (Escape, Enter) reach it without a click first. False
// when none takes it.
bool focusFirstWithin(GtkWidget* w);

// Takes a subview's widget off its parent's; when the keyboard was in it, it
// goes back to the parent.
void detachSubviewWidget(View& parent, View& subview);

// Places the view again by its frame over its superview, when that is drawn
// by an overlay of this platform.
void followFrame(View& view);

// "rgba(r,g,b,a)" for CSS, components 0..255 and alpha 0..1.
std::string cssColor(Color color);

}  // namespace pwk::gtk
