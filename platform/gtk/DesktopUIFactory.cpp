/*
 * Builds the desktop's widget views, image buttons, refresh controls, interface-file views and
 * WebKit-backed web views. A web context, created on first use with on-disk data and cache
 * folders, and a settings object shared by every engine view back all the web views. newEngineView
 * relates each new engine view to an existing one so they share a web process. Screen web views
 * take an idle engine view from the pool when there is one and get the pool for handing it back;
 * other web views always get a new engine view.
 */
#include "platform/gtk/DesktopUIFactory.h"

#include "config/Config.h"
#include "platform/gtk/BuilderView.h"
#include "platform/gtk/DesktopWebView.h"
#include "platform/gtk/EngineViewPool.h"
#include "platform/gtk/ImageButton.h"
#include "platform/gtk/JsonFileStore.h"
#include "platform/gtk/PageRefreshControl.h"
#include "platform/gtk/WidgetView.h"

namespace pwk::gtk {

namespace {

// XDG_CACHE_HOME counts only when it is an absolute path; unset, empty or relative falls back to
// "$HOME/.cache".
std::string userCacheFolder() {
  const char* value = std::getenv("XDG_CACHE_HOME");
  if (value && value[0] == '/') return value;
  return std::string(g_get_home_dir()) + "/.cache";
}

}  // namespace

DesktopUIFactory::DesktopUIFactory(std::shared_ptr<StackWindow> window, std::shared_ptr<const Bundle> bundle)
    : window_(std::move(window)), bundle_(std::move(bundle)), pool_(std::make_shared<EngineViewPool>(2)) {}

DesktopUIFactory::~DesktopUIFactory() = default;

WebKitWebContext* DesktopUIFactory::webContext() {
  // Context and settings are made together, once; later calls return the same context.
  if (!context_) {
    // Cookies and storage persist under the app's own folders, as a phone
    // app's web views keep theirs.
    std::string data = userDataFolder() + "/pellowick/webkit";
    std::string cache = userCacheFolder() + "/pellowick/webkit";
    GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    context_.reset(webkit_web_context_new_with_website_data_manager(manager.get()));
    settings_.reset(webkit_settings_new());
    webkit_settings_set_javascript_can_open_windows_automatically(settings_.get(), FALSE);
    webkit_settings_set_user_agent_with_application_details(settings_.get(), "Pellowick",
                                                            config::appVersion().c_str());
  }
  return context_.get();
}

WebKitWebView* DesktopUIFactory::newEngineView() {
  // Called first so that settings_ exists before it is passed to the new view.
  WebKitWebContext* context = webContext();
  // Pruning first makes front() the oldest web view still alive; the weak entries are removed only
  // here.
  std::erase_if(webViews_, [](const auto& weak) { return weak.expired(); });
  // The pool's idle view is the relation only while no tracked web view lives; the oldest live one
  // wins otherwise.
  WebKitWebView* related = pool_->anyView();
  if (!webViews_.empty()) {
    if (auto view = webViews_.front().lock()) related = view->engineView();
  }
  if (related) {
    return WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings", settings_.get(), nullptr));
  }
  // No view to relate to: this view is made on the context itself.
  return WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings_.get(), nullptr));
}

std::size_t DesktopUIFactory::idleEngineViews() const { return pool_->size(); }

std::shared_ptr<View> DesktopUIFactory::makeView(Rect frame) { return std::make_shared<WidgetView>(frame); }

std::shared_ptr<WebView> DesktopUIFactory::makeWebView(Rect frame) {
  // Never a used engine view: WebKit cannot empty a view's history, and a
  // service page must not be able to go back into another screen's page.
  auto view = std::make_shared<DesktopWebView>(frame, newEngineView());
  // Held weakly, so the factory never keeps a page's web view alive.
  webViews_.push_back(view);
  return view;
}

std::shared_ptr<WebView> DesktopUIFactory::makeScreenWebView(Rect frame) {
  // An empty pool yields null, and a new engine view is made instead.
  GObjectPtr<WebKitWebView> idle = pool_->take();
  auto view = std::make_shared<DesktopWebView>(frame, idle ? idle.get() : newEngineView(), pool_);
  webViews_.push_back(view);
  return view;
}

std::shared_ptr<Button> DesktopUIFactory::makeButton(Rect frame) {
  return std::make_shared<ImageButton>(frame, bundle_);
}

InterfaceFileView DesktopUIFactory::makeViewFromInterfaceFile(const Bundle& bundle, const std::string& name,
                                                              const InterfaceActions& actions) {
  return gtk::makeViewFromInterfaceFile(bundle, name, actions);
}

std::shared_ptr<RefreshControl> DesktopUIFactory::makeRefreshControl() {
  return std::make_shared<PageRefreshControl>();
}

}  // namespace pwk::gtk
