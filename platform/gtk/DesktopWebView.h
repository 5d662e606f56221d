#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>

#include "platform/WebView.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/WidgetBacked.h"

namespace pwk::gtk {

class EngineViewPool;
class PageRefreshControl;

// A page's web view on WebKitGTK. It owns its WebKitWebView and that view's
// signals, and reports navigations and loads to its delegate the way the app
// expects of a web view.
class DesktopWebView : public WebView, public WidgetBacked {
 public:
  // Takes a WebKitWebView, floating or not; with a pool, the view goes back to
  // it when this web view goes.
  DesktopWebView(Rect frame, WebKitWebView* view, std::weak_ptr<EngineViewPool> pool = {});
  ~DesktopWebView() override;

  GtkWidget* widget() const override { return GTK_WIDGET(overlay_.get()); }
  WebKitWebView* engineView() const { return view_.get(); }
  std::shared_ptr<PageRefreshControl> refreshControl() const { return refreshControl_.lock(); }

  void loadRequest(const URLRequest& request) override;
  void loadHTMLString(const std::string& html, const std::string& baseURL) override;
  void evaluateJavaScript(const std::string& script, ScriptCompletion completion) override;
  void reload() override;
  std::string mainDocumentURL() const override;
  AddressReading readAddress(const std::string& address) const override;
  // What WebKit makes of an address: its URL parser, its security origin, and
  // for a file the path that its file loading opens, canonicalised.
  static AddressReading engineReading(const std::string& address);
  void setBackgroundColor(Color color) override;
  void setFrame(Rect frame) override;
  void addSubview(std::shared_ptr<View> view) override;
  // The user asked to refresh the page (F5, Ctrl+R).
  void userRequestedRefresh();
  // How long a new engine view may stay undrawn while its first load neither
  // commits nor fails (2 s); returns the previous value. For tests.
  static double setFirstDrawFallback(double seconds);

 protected:
  void willRemoveSubview(View& subview) override;
  void didRemoveSubview() override { screensChanged(widget()); }

 private:
  void attachToScrollView(const std::shared_ptr<View>& view);
  // Lets the engine view be mapped, from now on, with its page.
  void drawEngineView();
  static gboolean onFirstDrawFallback(gpointer);
  static void onEngineMapped(GtkWidget*, gpointer);
  bool decideNavigation(WebKitNavigationAction* action);
  // Whether work for this view must wait: a delegate decides on a navigation.
  bool mustHold() const;
  // Keeps work for this view until the engine has the decision.
  void hold(std::function<void(DesktopWebView&)> work);
  // Does the work held while deciding, once no decision is under way.
  static void sendHeld();
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent, gpointer);
  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer);
  static gboolean onKeyPress(GtkWidget*, GdkEventKey*, gpointer);
  static void onScriptFinished(GObject*, GAsyncResult*, gpointer);

  GObjectPtr<GtkOverlay> overlay_;
  GObjectPtr<WebKitWebView> view_;
  GObjectPtr<GCancellable> scripts_;
  std::weak_ptr<EngineViewPool> pool_;
  std::weak_ptr<PageRefreshControl> refreshControl_;
  // WebKit follows a failed load with a "finished" event; the app must see the
  // failure only, so each failure swallows the next finish.
  int finishesToSwallow_ = 0;
  // The address of the document that last committed: the engine's active
  // address already names a load that has only started.
  std::string committedURI_;
  // The timer that draws the engine view when its first load takes too long.
  guint firstDrawFallback_ = 0;
  // Whether a load or reload was asked of this view since the last failure.
  bool loadAsked_ = false;
};

}  // namespace pwk::gtk
