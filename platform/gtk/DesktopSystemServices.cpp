/*
 * Implements the desktop clipboard, URL opening and message composer on top of GTK and the main
 * queue.
 */
#include "platform/gtk/DesktopSystemServices.h"

#include "platform/gtk/GObjectPtr.h"

namespace pwk::gtk {

void ClipboardPasteboard::setString(const std::string& text) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
  // Lets a clipboard manager keep the text after the app has quit.
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
}

std::string ClipboardPasteboard::string() {
  // Runs a nested main loop until the text arrives; a clipboard with no text gives null, which
  // becomes "".
  GCharPtr text(gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)));
  return text ? text.get() : "";
}

bool ShowURIOpener::openURL(const std::string& url) {
  // Empty or non-absolute URIs are refused before GTK sees them; GTK's error text is dropped, and
  // only success or failure is returned.
  if (url.empty() || !g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr)) return false;
  GError* error = nullptr;
  gboolean opened =
      gtk_show_uri_on_window(window_ ? window_() : nullptr, url.c_str(), GDK_CURRENT_TIME, &error);
  if (error) g_error_free(error);
  return opened;
}

void UnavailableMessageComposer::present(const std::string&, std::function<void(int)> onFinish) {
  if (!onFinish) return;
  // Posted to the main queue, so onFinish always runs after present has returned, never inside it.
  main_->async([onFinish = std::move(onFinish)] { onFinish(MessageComposer::kResultFailed); });
}

}  // namespace pwk::gtk
