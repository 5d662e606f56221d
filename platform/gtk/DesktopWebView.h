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
  // How long a load may go without committing before it fails as timed out:
  // 60 s, as a page request waits on the phone; the environment setting
  // PWK_PAGE_LOAD_TIMEOUT (seconds) may shorten it, read at each load.
  static double loadDeadlineSeconds();

 protected:
  void willRemoveSubview(View& subview) override;
  void didRemoveSubview() override { screensChanged(widget()); }

 private:
  void attachToScrollView(const std::shared_ptr<View>& view);
  // Lets the engine view be mapped, from now on, with its page.
  void drawEngineView();
  static gboolean onFirstDrawFallback(gpointer);
  // Any load asked through this web view, of the address given: what
  // replaces a load stopped for its deadline is no failure of it.
  void noteLoadAsked(std::string address);
  // The address of the load that starts or is redirected now.
  void takeDecidedURI();
  void startLoadDeadline();
  void clearLoadDeadline();
  static gboolean onLoadDeadline(gpointer);
  // Tells the delegate of a failed load, and draws the view if nothing else
  // is coming to it.
  void reportFailure(const Error& failure);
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
  // The timer that ends a load that has not committed in time, and whether
  // the engine is stopping one for that: its report of the stop is the
  // load's failure.
  guint loadDeadline_ = 0;
  bool stoppedAtDeadline_ = false;
  // The address the load under way goes to, until it commits.
  std::string provisionalURI_;
  // The address of the navigation last allowed or asked for by the app, until
  // its load starts.
  std::string decidedURI_;
  // The engine committed a blank page of its own in place of that address
  // (one on a port it refuses): a failure, reported when that page finishes.
  bool blankInPlace_ = false;
};

}  // namespace pwk::gtk
