#include "platform/gtk/DialogAlerts.h"

#include <algorithm>

namespace pwk::gtk {

DialogAlerts::~DialogAlerts() {
  for (GtkWidget* dialog : std::vector<GtkWidget*>(plain_)) {
    g_signal_handlers_disconnect_by_data(dialog, this);
    gtk_widget_destroy(dialog);
  }
}

void DialogAlerts::showAlert(const std::string& title, const std::string& message,
                             const std::string& cancelButtonTitle) {
  // An empty title leaves the message as the alert's only text.
  bool titled = !title.empty();
  GtkWidget* dialog = gtk_message_dialog_new(
      window_->window(), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s", titled ? title.c_str() : message.c_str());
  if (titled && !message.empty()) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.c_str());
  }
  gtk_window_set_title(GTK_WINDOW(dialog), titled ? title.c_str() : "");
  gtk_dialog_add_button(GTK_DIALOG(dialog), cancelButtonTitle.c_str(), GTK_RESPONSE_CANCEL);
  g_signal_connect(dialog, "response", G_CALLBACK(onPlainResponse), this);
  g_signal_connect(dialog, "destroy", G_CALLBACK(onPlainDestroyed), this);
  plain_.push_back(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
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
