#include "platform/gtk/AppTextLanguage.h"

#include <gtk/gtk.h>

namespace pwk::gtk {

namespace {

// GTK lays out a widget's text in the locale's language, taken when the
// widget's Pango context is made, and has no setting of its own for it. Under
// a locale that is not Chinese, characters that Chinese shares with Japanese
// (骨, 直, 门) then take the Japanese forms of the CJK font. A widget's context
// is where its text's language is set.
PangoLanguage* appLanguage() { return pango_language_from_string("zh-cn"); }

void setLanguage(GtkWidget* widget) {
  PangoContext* context = gtk_widget_get_pango_context(widget);
  if (pango_context_get_language(context) == appLanguage()) return;
  pango_context_set_language(context, appLanguage());
  // A label keeps its text laid out: it is laid out again in the language.
  if (GTK_IS_LABEL(widget)) pango_layout_context_changed(gtk_label_get_layout(GTK_LABEL(widget)));
  gtk_widget_queue_resize(widget);
}

void setLanguageWithin(GtkWidget* widget, gpointer) {
  setLanguage(widget);
  // Every child, those a widget keeps to itself (a dialog's labels) too.
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), setLanguageWithin, nullptr);
}

// Each widget put in a window, GTK's own parts of it included, is told that
// its window has changed: its text is set in the language before it is first
// laid out there.
gboolean onHierarchyChanged(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
  auto* widget = GTK_WIDGET(g_value_get_object(&values[0]));
  if (gtk_widget_is_toplevel(gtk_widget_get_toplevel(widget))) setLanguage(widget);
  return TRUE;
}

}  // namespace

void setAppTextLanguage() {
  static bool hooked = false;
  if (hooked) return;
  hooked = true;
  g_signal_add_emission_hook(g_signal_lookup("hierarchy-changed", GTK_TYPE_WIDGET), 0, onHierarchyChanged,
                             nullptr, nullptr);
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) setLanguageWithin(GTK_WIDGET(w->data), nullptr);
  g_list_free(windows);
}

}  // namespace pwk::gtk
