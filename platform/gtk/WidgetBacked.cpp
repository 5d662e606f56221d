/*
 * Places the GTK widgets of views over overlays by their frames and refits each child to the
 * overlay's current size at every allocation. placeOnOverlay stores a Placed record on the child
 * widget and connects the overlay's get-child-position signal once; onChildPosition reads that
 * record back and fits each axis. A keyboard keeper stored on the window is told when a new child
 * is laid. The rest are small helpers for focus, detaching and CSS text.
 */
#include "platform/gtk/WidgetBacked.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/View.h"

namespace pwk::gtk {

GtkWidget* widgetOf(const View& view) {
  auto* backed = dynamic_cast<const WidgetBacked*>(&view);
  return backed ? backed->widget() : nullptr;
}

namespace {

// Object-data keys: the child's Placed record, the flag that an overlay's signal is already
// connected, and the window's keeper.
constexpr const char* kPlacedKey = "pwk-placed";
constexpr const char* kPlacesKey = "pwk-places-children";
constexpr const char* kKeeperKey = "pwk-keyboard-keeper";

// Where a child lies on its parent, in the parent's frame.
struct Placed {
  Rect frame;
  bool spansWidth = false;
  bool spansHeight = false;
};

// One axis of a child inside the room its parent has now.
void fit(double& position, double& size, bool spans, double room, int minimum) {
  // A spanning child fills the whole axis from 0, whatever its frame says.
  if (spans) {
    position = 0;
    size = room;
    return;
  }
  // Size is capped by the room but never below the widget's minimum, then position is pulled back
  // inside. Example: size 300, room 200, minimum 50, position 150 gives size 200 and position 0;
  // with room 40 the size stays 50 and the position is 0.
  size = std::max(std::min(size, room), static_cast<double>(minimum));
  position = std::clamp(position, 0.0, std::max(room - size, 0.0));
}

gboolean onChildPosition(GtkOverlay* overlay, GtkWidget* child, GdkRectangle* allocation, gpointer) {
  const auto* placed = static_cast<const Placed*>(g_object_get_data(G_OBJECT(child), kPlacedKey));
  // A child without a record, such as the base drawing area, is left to the overlay's own
  // placement.
  if (!placed) return FALSE;
  GtkRequisition minimum, natural;
  gtk_widget_get_preferred_size(child, &minimum, &natural);
  Rect f = placed->frame;
  fit(f.x, f.width, placed->spansWidth, gtk_widget_get_allocated_width(GTK_WIDGET(overlay)), minimum.width);
  fit(f.y, f.height, placed->spansHeight, gtk_widget_get_allocated_height(GTK_WIDGET(overlay)),
      minimum.height);
  // Each edge is rounded to the nearest whole pixel.
  allocation->x = static_cast<int>(std::lround(f.x));
  allocation->y = static_cast<int>(std::lround(f.y));
  allocation->width = static_cast<int>(std::lround(f.width));
  allocation->height = static_cast<int>(std::lround(f.height));
  return TRUE;
}

}  // namespace

void placeOnOverlay(GtkOverlay* overlay, Rect parentFrame, View& child) {
  GtkWidget* widget = widgetOf(child);
  if (!widget) return;
  const Rect f = child.frame();
  auto* placed =
      new Placed{f, f.x <= 0 && f.width >= parentFrame.width, f.y <= 0 && f.height >= parentFrame.height};
  // A later call replaces the record, and the destroy notify frees the old one or the last one
  // with the widget.
  g_object_set_data_full(G_OBJECT(widget), kPlacedKey, placed,
                         [](gpointer p) { delete static_cast<Placed*>(p); });
  if (!g_object_get_data(G_OBJECT(overlay), kPlacesKey)) {
    g_object_set_data(G_OBJECT(overlay), kPlacesKey, GINT_TO_POINTER(1));
    g_signal_connect(overlay, "get-child-position", G_CALLBACK(onChildPosition), nullptr);
  }
  // Whatever another parent asked of it goes: this overlay places it.
  gtk_widget_set_halign(widget, GTK_ALIGN_FILL);
  gtk_widget_set_valign(widget, GTK_ALIGN_FILL);
  gtk_widget_set_margin_start(widget, 0);
  gtk_widget_set_margin_top(widget, 0);
  gtk_widget_set_size_request(widget, -1, -1);
  GtkWidget* parent = gtk_widget_get_parent(widget);
  // Placing a widget already on this overlay only refreshes it; only a widget new to the overlay
  // tells the keeper.
  const bool added = parent != GTK_WIDGET(overlay);
  if (added) {
    if (parent) gtk_container_remove(GTK_CONTAINER(parent), widget);
    gtk_overlay_add_overlay(overlay, widget);
  }
  gtk_widget_show(widget);
  gtk_widget_queue_resize(widget);
  if (added) screensChanged(GTK_WIDGET(overlay));
}

void setKeyboardKeeper(GtkWindow* window, KeyboardKeeper* keeper) {
  g_object_set_data(G_OBJECT(window), kKeeperKey, keeper);
}

void screensChanged(GtkWidget* widget) {
  // A widget not yet inside a window has no keeper to tell.
  GtkWidget* toplevel = widget ? gtk_widget_get_toplevel(widget) : nullptr;
  if (!toplevel || !GTK_IS_WINDOW(toplevel)) return;
  if (auto* keeper = static_cast<KeyboardKeeper*>(g_object_get_data(G_OBJECT(toplevel), kKeeperKey)))
    keeper->screensChanged();
}

bool focusFirstWithin(GtkWidget* w) {
  if (!gtk_widget_get_visible(w)) return false;
  if (gtk_widget_get_can_focus(w)) {
    gtk_widget_grab_focus(w);
    return true;
  }
  if (!GTK_IS_CONTAINER(w)) return false;
  GList* children = gtk_container_get_children(GTK_CONTAINER(w));
  bool found = false;
  // Depth first in child order; the loop stops at the first widget that took the focus.
  for (GList* c = children; c && !found; c = c->next) found = focusFirstWithin(GTK_WIDGET(c->data));
  g_list_free(children);
  return found;
}

void detachSubviewWidget(View&, View& subview) {
  GtkWidget* widget = widgetOf(subview);
  GtkWidget* holder = widget ? gtk_widget_get_parent(widget) : nullptr;
  if (!holder) return;
  gtk_container_remove(GTK_CONTAINER(holder), widget);
}

void followFrame(View& view) {
  View* parent = view.superview();
  GtkWidget* parentWidget = parent ? widgetOf(*parent) : nullptr;
  // A superview not drawn by an overlay leaves the widget where it is.
  if (parentWidget && GTK_IS_OVERLAY(parentWidget))
    placeOnOverlay(GTK_OVERLAY(parentWidget), parent->frame(), view);
}

std::string cssColor(Color color) {
  // Example: 0.5 becomes 127.5, rounded to 128; values outside 0..1 are clamped first.
  auto channel = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  char text[64];
  std::snprintf(text, sizeof text, "rgba(%d,%d,%d,%.3f)", channel(color.red), channel(color.green),
                channel(color.blue), std::clamp(color.alpha, 0.0, 1.0));
  return text;
}

std::string focusRingRule(const std::vector<std::string>& selectors, const std::string& color) {
  std::string rule;
  // Example: {"#a", "#b"} gives "#a:focus, #b:focus { outline: ... }".
  for (const auto& selector : selectors) rule += (rule.empty() ? "" : ", ") + selector + ":focus";
  return rule + " { outline: 2px solid " + color + "; outline-offset: 2px; }\n";
}

}  // namespace pwk::gtk
