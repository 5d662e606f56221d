#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bundle.h"
#include "platform/NavigationHost.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/HeaderNavigationBar.h"
#include "platform/gtk/WidgetBacked.h"

namespace pwk::gtk {

// The app's one window: a phone-sized, resizable window with the navigation
// bar above a stack of page views. It owns the stack and the window-level
// look; each page owns its own view.
class StackWindow : public NavigationHost, public KeyboardKeeper {
 public:
  static constexpr int kDefaultWidth = 375;
  static constexpr int kDefaultHeight = 711;

  // app may be null (a window outside an application, as in tests).
  StackWindow(GtkApplication* app, std::shared_ptr<const Bundle> bundle);
  ~StackWindow() override;

  GtkWindow* window() const { return window_.get(); }
  HeaderNavigationBar& bar() { return bar_; }
  // The window's content size: what the app takes as its screen.
  Rect contentSize() const;
  bool isBarShown() const;
  // The window's drawing area on the screen, which the app's own panels lie
  // over; nothing before the window shows (the toolkit then places them).
  std::optional<GdkRectangle> screenArea() const;
  // Moves a panel of that size over the middle of the drawing area.
  static void centre(GtkWindow* panel, const GdkRectangle& area, int width, int height);
  std::size_t pageCount() const { return pages_.size(); }
  // Whether pages are sliding in or out now.
  bool isSliding() const { return gtk_stack_get_transition_running(stack_); }
  std::shared_ptr<View> topPage() const { return pages_.empty() ? nullptr : pages_.back(); }
  std::size_t modalCount() const { return modals_.size(); }
  std::shared_ptr<View> topModal() const { return modals_.empty() ? nullptr : modals_.back().view; }
  // Where status overlays go: above the bar, the pages and presented screens.
  GtkOverlay* statusLayer() const { return statusLayer_; }
  // Dims the pages while a modal panel of the app is up; calls nest.
  void pushDim();
  void popDim();

  NavigationBar& navigationBar() override { return bar_; }
  void setWindowBackgroundColor(Color color) override;
  void showWindow() override;
  void pushPage(std::shared_ptr<View> page, bool animated) override;
  void popPage(bool animated) override;
  void setNavigationBarHidden(bool hidden, bool animated) override;
  void showNavigationItem(const NavigationItem& item, bool canGoBack) override;
  void presentModal(std::shared_ptr<View> view, bool animated) override;
  void dismissModal(const View& view, bool animated) override;
  bool isModal(const View& view) const override;
  // Gives the keyboard to the screen seen on top, at every change of what the
  // window shows: a person's keys never reach a screen hidden under another.
  void screensChanged() override;

 private:
  struct Modal {
    std::shared_ptr<View> view;
    GtkRevealer* layer = nullptr;  // owned by the root overlay
  };
  void dropLeavingPages();
  std::string nameOf(GtkWidget* page) const;
  static void onTransitionRunning(GObject*, GParamSpec*, gpointer);
  static void onLayerRevealed(GObject*, GParamSpec*, gpointer);
  void dropModal(GtkRevealer* layer);
  // The bar's back button while the pushed page under it is what the person
  // sees; nothing while a screen or dialog covers that page, or at the root.
  GtkButton* reachableBackButton() const;
  // Whether a pushed page is on top with nothing presented over it or laid on it.
  bool isPushedPageAlone() const;
  bool isUnderDialog() const;
  // Lets the back button into the keyboard's round only while it can be reached.
  void offerBackButton();
  // Presses the reachable back button, if any: the back keys and the pointer's
  // back button go back exactly as that button does.
  bool pressBackButton();
  static gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer data);
  static void onBackPressed(GtkGestureMultiPress* gesture, gint, gdouble, gdouble, gpointer data);
  static void onBackReleased(GtkGestureMultiPress* gesture, gint, gdouble, gdouble, gpointer data);

  GObjectPtr<GtkWindow> window_;
  GtkOverlay* root_ = nullptr;         // holds the page column and the modal layers
  GtkOverlay* statusLayer_ = nullptr;  // holds root_ and the status overlays
  HeaderNavigationBar bar_;
  GtkRevealer* barRevealer_ = nullptr;  // widgets below are owned by the window
  GtkStack* stack_ = nullptr;
  GtkWidget* dim_ = nullptr;
  GObjectPtr<GtkCssProvider> css_;
  // The pointer's back button, seen before the widget under the pointer.
  GObjectPtr<GtkGesture> backPress_;
  guint backSource_ = 0;  // the pointer's back button, acted on
  std::vector<std::shared_ptr<View>> pages_;
  // Popped pages stay until their slide-out has been drawn.
  std::vector<std::shared_ptr<View>> leaving_;
  std::vector<Modal> modals_;
  // Dismissed layers stay until their slide-out has been drawn.
  std::vector<Modal> leavingModals_;
  int dims_ = 0;
  unsigned serial_ = 0;
};

}  // namespace pwk::gtk
