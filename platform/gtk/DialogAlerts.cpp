#include "platform/gtk/DialogAlerts.h"

#include <algorithm>
#include <vector>

#include "platform/gtk/GObjectPtr.h"

namespace pwk::gtk {

namespace {

// How much of a text an alert shows. A person reads no more than this in an
// alert, and the toolkit takes seconds to lay out tens of kilobytes, which a
// page or another app can hand in.
constexpr glong kShownCharacters = 1000;
// A run of text with nowhere to break a line that is longer than this gets a
// zero-width break between any two of its characters. Pango can wrap such a
// run by character itself, but in time that grows with the square of the
// run's length.
constexpr glong kLongestUnbrokenRun = 20;

std::string shownText(const std::string& text) {
  GCharPtr valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  const glong length = g_utf8_strlen(valid.get(), -1);
  const glong count = std::min(length, kShownCharacters);
  const char* end = g_utf8_offset_to_pointer(valid.get(), count);
  std::vector<PangoLogAttr> attrs(static_cast<std::size_t>(count) + 1);
  pango_get_log_attrs(valid.get(), static_cast<int>(end - valid.get()), -1, pango_language_get_default(),
                      attrs.data(), static_cast<int>(attrs.size()));
  // Before which characters a break goes: inside each over-long run, at every
  // place where one character ends and the next begins.
  std::vector<bool> breakBefore(attrs.size(), false);
  glong runStart = 0;
  for (glong i = 1; i <= count; ++i) {
    if (!attrs[i].is_line_break && i < count) continue;
    if (i - runStart > kLongestUnbrokenRun) {
      for (glong j = runStart + 1; j < i; ++j) breakBefore[j] = attrs[j].is_cursor_position;
    }
    runStart = i;
  }
  std::string shown;
  const char* at = valid.get();
  for (glong i = 0; i < count; ++i) {
    const char* next = g_utf8_next_char(at);
    if (breakBefore[i]) shown += "\u200b";
    shown.append(at, next);
    at = next;
  }
  if (length > count) shown += "…";
  return shown;
}

// The text of the alert scrolls in whatever room the window leaves it, above
// its button. The text's own box, with the margins the dialog gives it, goes
// into the scrolled part whole.
void scrollText(GtkMessageDialog* dialog) {
  GtkWidget* area = gtk_message_dialog_get_message_area(dialog);
  GList* labels = gtk_container_get_children(GTK_CONTAINER(area));
  for (GList* l = labels; l; l = l->next) {
    if (GTK_IS_LABEL(l->data)) gtk_label_set_line_wrap_mode(GTK_LABEL(l->data), PANGO_WRAP_WORD_CHAR);
  }
  g_list_free(labels);
  GtkWidget* box = gtk_widget_get_parent(area);
  GtkWidget* content = gtk_widget_get_parent(box);
  GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
  // Wider than the room, the text wraps instead: no sideways scrolling.
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_EXTERNAL, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(scroll), TRUE);
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroll), TRUE);
  // The keyboard stays on the button, whose Return closes the alert.
  gtk_widget_set_can_focus(scroll, FALSE);
  GtkWidget* viewport = gtk_viewport_new(nullptr, nullptr);
  gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
  g_object_ref(box);
  gtk_container_remove(GTK_CONTAINER(content), box);
  gtk_container_add(GTK_CONTAINER(viewport), box);
  g_object_unref(box);
  gtk_container_add(GTK_CONTAINER(scroll), viewport);
  gtk_box_pack_start(GTK_BOX(content), scroll, TRUE, TRUE, 0);
  gtk_box_reorder_child(GTK_BOX(content), scroll, 0);
  gtk_widget_show(viewport);
  gtk_widget_show(scroll);
}

}  // namespace

DialogAlerts::~DialogAlerts() {
  g_signal_handlers_disconnect_by_func(window_->window(), reinterpret_cast<gpointer>(onWindowConfigured), this);
  for (GtkWidget* dialog : std::vector<GtkWidget*>(plain_)) {
    g_signal_handlers_disconnect_by_data(dialog, this);
    gtk_widget_destroy(dialog);
  }
}

void DialogAlerts::showAlert(const std::string& title, const std::string& message,
                             const std::string& cancelButtonTitle) {
  // An empty title leaves the message as the alert's only text.
  const bool titled = !title.empty();
  const std::string shownTitle = shownText(title), shownMessage = shownText(message);
  GtkWidget* dialog = gtk_message_dialog_new(
      window_->window(), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s", titled ? shownTitle.c_str() : shownMessage.c_str());
  if (titled && !message.empty()) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", shownMessage.c_str());
  }
  gtk_window_set_title(GTK_WINDOW(dialog), titled ? shownTitle.c_str() : "");
  gtk_dialog_add_button(GTK_DIALOG(dialog), cancelButtonTitle.c_str(), GTK_RESPONSE_CANCEL);
  scrollText(GTK_MESSAGE_DIALOG(dialog));
  g_signal_connect(dialog, "response", G_CALLBACK(onPlainResponse), this);
  g_signal_connect(dialog, "destroy", G_CALLBACK(onPlainDestroyed), this);
  plain_.push_back(dialog);
  fitInsideWindow(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
}

gboolean DialogAlerts::onWindowConfigured(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<DialogAlerts*>(data);
  for (GtkWidget* dialog : self->plain_) self->fitInsideWindow(dialog);
  return FALSE;
}

void DialogAlerts::fitInsideWindow(GtkWidget* dialog) {
  // The room is the window's drawing area; before the window shows, the
  // alert keeps the size its text asks for.
  const auto room = window_->screenArea();
  if (!room) return;
  auto* scroll = GTK_SCROLLED_WINDOW(
      gtk_widget_get_ancestor(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog)),
                              GTK_TYPE_SCROLLED_WINDOW));
  gtk_scrolled_window_set_max_content_width(scroll, -1);
  gtk_scrolled_window_set_max_content_height(scroll, -1);
  // What the alert needs around its text (margins, the button row) stays;
  // the text gets the rest of the room, at most.
  int dialogWidth = 0, textWidth = 0, dialogHeight = 0, textHeight = 0;
  gtk_widget_get_preferred_width(dialog, nullptr, &dialogWidth);
  gtk_widget_get_preferred_width(GTK_WIDGET(scroll), nullptr, &textWidth);
  gtk_widget_get_preferred_height_for_width(dialog, dialogWidth, nullptr, &dialogHeight);
  gtk_widget_get_preferred_height_for_width(GTK_WIDGET(scroll), textWidth, nullptr, &textHeight);
  const int roomWidth = room->width, roomHeight = room->height;
  gtk_scrolled_window_set_max_content_width(scroll, std::max(1, roomWidth - (dialogWidth - textWidth)));
  gtk_scrolled_window_set_max_content_height(scroll, std::max(1, roomHeight - (dialogHeight - textHeight)));

  // Over the middle of the window, as the toolkit first places it.
  gtk_widget_get_preferred_width(dialog, nullptr, &dialogWidth);
  gtk_widget_get_preferred_height_for_width(dialog, dialogWidth, nullptr, &dialogHeight);
  StackWindow::centre(GTK_WINDOW(dialog), *room, dialogWidth, dialogHeight);
}

void DialogAlerts::onPlainResponse(GtkDialog* dialog, gint, gpointer data) {
  // Its one button, Escape and the window's close all just close it.
  (void)data;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void DialogAlerts::onPlainDestroyed(GtkWidget* dialog, gpointer data) {
  std::erase(static_cast<DialogAlerts*>(data)->plain_, dialog);
}

std::shared_ptr<UpdateAlert> DialogAlerts::showUpdateAlert(const std::string& title,
                                                           const std::string& message,
                                                           const std::string& cancelButtonTitle,
                                                           const std::string& otherButtonTitle,
                                                           std::function<void(bool)> completion) {
  auto dialog = std::make_shared<UpdateDialog>(
      window_, bundle_, main_, UpdateDialog::Texts{title, message, cancelButtonTitle, otherButtonTitle},
      std::move(completion));
  updates_.push_back(dialog);
  std::weak_ptr<UpdateDialog> weak = dialog;
  dialog->show([this, weak] {
    auto ended = weak.lock();
    std::erase(updates_, ended);
  });
  return dialog;
}

}  // namespace pwk::gtk
