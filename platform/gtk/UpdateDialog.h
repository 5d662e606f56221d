#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/Alerts.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/gtk/GObjectPtr.h"

namespace pwk::gtk {

class StackWindow;

// The upgrade dialog: a small undecorated modal panel over the dimmed window,
// title band, message and two image buttons. It stays over the middle of the
// window as the window moves and changes size, and inside a window smaller
// than itself. Only its buttons end it, Escape being the cancel button's key:
// closing it through the window manager does nothing.
class UpdateDialog : public UpdateAlert, public std::enable_shared_from_this<UpdateDialog> {
 public:
  struct Texts {
    std::string title, message, cancelTitle, otherTitle;
  };
  UpdateDialog(std::shared_ptr<StackWindow> window, std::shared_ptr<const Bundle> bundle,
               std::shared_ptr<MainQueue> main, Texts texts, std::function<void(bool cancelled)> completion);
  ~UpdateDialog() override;

  // Shows it; onEnded runs once a button has ended it.
  void show(std::function<void()> onEnded);
  void hideCancelButton() override;

  GtkWindow* window() const { return panel_.get(); }
  GtkButton* cancelButton() const { return cancel_; }
  GtkButton* otherButton() const { return other_; }
  bool isCancelShown() const;
  const Texts& texts() const { return texts_; }

 private:
  void end(bool cancelled);
  // Places the panel over the middle of the window, fitted to it.
  void place();
  void followWindow(bool follow);
  static gboolean onWindowConfigured(GtkWidget*, GdkEvent*, gpointer);
  static void onCancel(GtkButton*, gpointer);
  static void onOther(GtkButton*, gpointer);
  static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer);
  static gboolean onKeyPress(GtkWidget*, GdkEventKey*, gpointer);

  std::shared_ptr<StackWindow> stackWindow_;
  std::shared_ptr<const Bundle> bundle_;
  std::shared_ptr<MainQueue> main_;
  Texts texts_;
  std::function<void(bool)> completion_;
  std::function<void()> onEnded_;
  GObjectPtr<GtkWindow> panel_;
  GObjectPtr<GtkCssProvider> css_;
  GtkButton* cancel_ = nullptr;  // owned by the panel
  GtkButton* other_ = nullptr;
  GtkWidget* title_ = nullptr;
  GtkLabel* message_ = nullptr;
  GtkScrolledWindow* messageScroll_ = nullptr;
  GtkWidget* buttons_ = nullptr;
  bool follows_ = false;
  bool ended_ = false;
  bool shown_ = false;
};

}  // namespace pwk::gtk
