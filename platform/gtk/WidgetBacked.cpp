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

void placeOnOverlay(GtkOverlay* overlay, Rect parentFrame, View& child) {
  GtkWidget* widget = widgetOf(child);
  if (!widget) return;
  Rect f = child.frame();
  bool spansWidth = f.x <= 0 && f.width >= parentFrame.width;
  bool spansHeight = f.y <= 0 && f.height >= parentFrame.height;
  // A child running past its parent's edge is moved, and shrunk if need be, to
  // lie inside it: a window smaller than the screen a frame was meant for must
  // not leave part of a laid view (its close control, say) out of reach.
  double width = parentFrame.width, height = parentFrame.height;
  // The parent's real size once it has one (GTK gives 1 x 1 before the first layout).
  if (gtk_widget_get_realized(GTK_WIDGET(overlay)) &&
      gtk_widget_get_allocated_width(GTK_WIDGET(overlay)) > 1 &&
      gtk_widget_get_allocated_height(GTK_WIDGET(overlay)) > 1) {
    width = gtk_widget_get_allocated_width(GTK_WIDGET(overlay));
    height = gtk_widget_get_allocated_height(GTK_WIDGET(overlay));
  }
  if (!spansWidth && width > 0) {
    f.width = std::min(f.width, width);
    f.x = std::clamp(f.x, 0.0, width - f.width);
  }
  if (!spansHeight && height > 0) {
    f.height = std::min(f.height, height);
    f.y = std::clamp(f.y, 0.0, height - f.height);
  }
  gtk_widget_set_halign(widget, spansWidth ? GTK_ALIGN_FILL : GTK_ALIGN_START);
  gtk_widget_set_valign(widget, spansHeight ? GTK_ALIGN_FILL : GTK_ALIGN_START);
  gtk_widget_set_margin_start(widget, spansWidth ? 0 : static_cast<int>(std::lround(f.x)));
  gtk_widget_set_margin_top(widget, spansHeight ? 0 : static_cast<int>(std::lround(f.y)));
  gtk_widget_set_size_request(widget, spansWidth ? -1 : static_cast<int>(std::lround(f.width)),
                              spansHeight ? -1 : static_cast<int>(std::lround(f.height)));
  GtkWidget* parent = gtk_widget_get_parent(widget);
  const bool added = parent != GTK_WIDGET(overlay);
  if (added) {
    if (parent) gtk_container_remove(GTK_CONTAINER(parent), widget);
    gtk_overlay_add_overlay(overlay, widget);
  }
  gtk_widget_show(widget);
  if (added && gtk_widget_get_mapped(GTK_WIDGET(overlay))) focusFirstWithin(widget);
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
  for (GList* c = children; c && !found; c = c->next) found = focusFirstWithin(GTK_WIDGET(c->data));
  g_list_free(children);
  return found;
}

void detachSubviewWidget(View& parent, View& subview) {
  GtkWidget* widget = widgetOf(subview);
  GtkWidget* holder = widget ? gtk_widget_get_parent(widget) : nullptr;
  if (!holder) return;
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  GtkWidget* focus = GTK_IS_WINDOW(toplevel) ? gtk_window_get_focus(GTK_WINDOW(toplevel)) : nullptr;
  const bool hadFocus = focus && (focus == widget || gtk_widget_is_ancestor(focus, widget));
  gtk_container_remove(GTK_CONTAINER(holder), widget);
  if (hadFocus) {
    if (GtkWidget* parentWidget = widgetOf(parent)) focusFirstWithin(parentWidget);
  }
}

void followFrame(View& view) {
  View* parent = view.superview();
  GtkWidget* parentWidget = parent ? widgetOf(*parent) : nullptr;
  if (parentWidget && GTK_IS_OVERLAY(parentWidget))
    placeOnOverlay(GTK_OVERLAY(parentWidget), parent->frame(), view);
}

std::string cssColor(Color color) {
  auto channel = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  char text[64];
  std::snprintf(text, sizeof text, "rgba(%d,%d,%d,%.3f)", channel(color.red), channel(color.green),
                channel(color.blue), std::clamp(color.alpha, 0.0, 1.0));
  return text;
}

}  // namespace pwk::gtk
