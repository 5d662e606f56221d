#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "platform/Alerts.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/gtk/StackWindow.h"
#include "platform/gtk/UpdateDialog.h"

namespace pwk::gtk {

// Alerts as modal windows over the app's window. Each new one is presented
// above the ones already open, which come back as it ends. However long its
// text, an alert fits inside the window: the text wraps and scrolls above
// the button.
class DialogAlerts : public Alerts {
 public:
  DialogAlerts(std::shared_ptr<StackWindow> window, std::shared_ptr<const Bundle> bundle,
               std::shared_ptr<MainQueue> main)
      : window_(std::move(window)), bundle_(std::move(bundle)), main_(std::move(main)) {
    // An open alert fits itself again to the window's every new size and place.
    g_signal_connect(window_->window(), "configure-event", G_CALLBACK(onWindowConfigured), this);
  }
  ~DialogAlerts() override;

  void showAlert(const std::string& title, const std::string& message,
                 const std::string& cancelButtonTitle) override;
  std::shared_ptr<UpdateAlert> showUpdateAlert(const std::string& title, const std::string& message,
                                               const std::string& cancelButtonTitle,
                                               const std::string& otherButtonTitle,
                                               std::function<void(bool cancelled)> completion) override;

  // Open alerts, oldest first.
  const std::vector<GtkWidget*>& openPlainAlerts() const { return plain_; }
  const std::vector<std::shared_ptr<UpdateDialog>>& openUpdateDialogs() const { return updates_; }

 private:
  // Caps the size of an alert's text so that the alert, its button with it,
  // fits inside the app's window.
  void fitInsideWindow(GtkWidget* dialog);
  static gboolean onWindowConfigured(GtkWidget*, GdkEvent*, gpointer);
  static void onPlainResponse(GtkDialog*, gint, gpointer);
  static void onPlainDestroyed(GtkWidget*, gpointer);
  std::shared_ptr<StackWindow> window_;
  std::shared_ptr<const Bundle> bundle_;
  std::shared_ptr<MainQueue> main_;
  std::vector<GtkWidget*> plain_;  // each destroys itself when it ends
  std::vector<std::shared_ptr<UpdateDialog>> updates_;
};

}  // namespace pwk::gtk
