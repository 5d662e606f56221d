#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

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

// Places a child view's widget over a parent's overlay by its frame. Frames come
// from a fixed screen size while the window can be resized, and the room a page
// has changes with the bar, so the child is placed again at every layout: a
// child that spans its parent's whole width or height keeps spanning it, the
// way a flexible autoresizing view would; others keep their position and size,
// moved and shrunk as far as needed to stay inside the parent, so that no part
// of a laid view (its close control, say) is ever out of reach.
void placeOnOverlay(GtkOverlay* overlay, Rect parentFrame, View& child);

// Gives the keyboard to the first widget under w that takes it. False when
// none takes it.
bool focusFirstWithin(GtkWidget* w);

// Whoever decides, for one window, which of its screens has the keyboard.
class KeyboardKeeper {
 public:
  virtual ~KeyboardKeeper() = default;
  // What the window shows may have changed: a view laid or taken off.
  virtual void screensChanged() = 0;
};
// Names the window's keeper (nullptr: none).
void setKeyboardKeeper(GtkWindow* window, KeyboardKeeper* keeper);
// Tells the keeper of the window that holds widget, if any.
void screensChanged(GtkWidget* widget);

// Takes a subview's widget off its parent's.
void detachSubviewWidget(View& parent, View& subview);

// Places the view again by its frame over its superview, when that is drawn
// by an overlay of this platform.
void followFrame(View& view);

// "rgba(r,g,b,a)" for CSS, components 0..255 and alpha 0..1.
std::string cssColor(Color color);

// The CSS rule that rings whichever of `selectors` has the keyboard: a solid
// 2-px ring just outside it, in `color`, which must stand out against what
// lies round the widget whatever the widget's own colour.
std::string focusRingRule(const std::vector<std::string>& selectors, const std::string& color);

}  // namespace pwk::gtk
