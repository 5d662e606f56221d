/*
 * A plain view backed by an overlay whose base child, a drawing area, paints the background
 * colour. Subviews are placed over it by their frames, and the view places itself again on its
 * parent whenever its frame changes.
 */
#include "platform/gtk/WidgetView.h"

namespace pwk::gtk {

void detachWidget(View& view) {
  GtkWidget* widget = widgetOf(view);
  if (!widget) return;
  if (GtkWidget* parent = gtk_widget_get_parent(widget)) gtk_container_remove(GTK_CONTAINER(parent), widget);
}

WidgetView::WidgetView(Rect frame) : View(frame), overlay_(retain(GTK_OVERLAY(gtk_overlay_new()))) {
  background_ = gtk_drawing_area_new();
  g_signal_connect(background_, "draw", G_CALLBACK(onDraw), this);
  gtk_container_add(GTK_CONTAINER(overlay_.get()), background_);
  gtk_widget_show(background_);
  gtk_widget_show(widget());
}

WidgetView::~WidgetView() {
  g_signal_handlers_disconnect_by_data(background_, this);
  // Subviews and this view are taken out of their holders before the overlay is released, so
  // widgets other views still own survive.
  for (auto& sub : subviews()) detachWidget(*sub);
  detachWidget(*this);
}

gboolean WidgetView::onDraw(GtkWidget*, cairo_t* cr, WidgetView* self) {
  // With no background colour nothing is painted and the base stays transparent.
  if (auto color = self->backgroundColor()) {
    cairo_set_source_rgba(cr, color->red, color->green, color->blue, color->alpha);
    cairo_paint(cr);
  }
  return FALSE;
}

void WidgetView::setFrame(Rect frame) {
  View::setFrame(frame);
  followFrame(*this);
}

void WidgetView::setBackgroundColor(Color color) {
  View::setBackgroundColor(color);
  gtk_widget_queue_draw(background_);
}

void WidgetView::addSubview(std::shared_ptr<View> view) {
  if (!view) return;
  View::addSubview(view);
  placeOnOverlay(overlay_.get(), frame(), *view);
}

}  // namespace pwk::gtk
