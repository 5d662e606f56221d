#include "platform/gtk/DesktopWebView.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <utility>

#include "platform/gtk/EngineViewPool.h"
#include "platform/gtk/LoadError.h"
#include "platform/gtk/PageRefreshControl.h"
#include "platform/gtk/WebScrollView.h"
#include "platform/gtk/WidgetView.h"

namespace pwk::gtk {

namespace {

struct PendingScript {
  WebView::ScriptCompletion completion;
};

// WebKit's navigation types are the platform's, in the same order.
static_assert(WEBKIT_NAVIGATION_TYPE_LINK_CLICKED == static_cast<int>(NavigationType::LinkClicked));
static_assert(WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED == static_cast<int>(NavigationType::FormSubmitted));
static_assert(WEBKIT_NAVIGATION_TYPE_BACK_FORWARD == static_cast<int>(NavigationType::BackForward));
static_assert(WEBKIT_NAVIGATION_TYPE_RELOAD == static_cast<int>(NavigationType::Reload));
static_assert(WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED == static_cast<int>(NavigationType::FormResubmitted));
static_assert(WEBKIT_NAVIGATION_TYPE_OTHER == static_cast<int>(NavigationType::Other));

// While the delegate decides on a navigation, what it asks of any engine
// view (a script, a load) waits here, in the order asked, for the engine to
// have the decision. The main thread only.
int gDeciding = 0;
std::deque<std::function<void()>> gHeld;

double gFirstDrawFallbackSeconds = 2;

constexpr double kLoadDeadlineSeconds = 60;
constexpr const char* kLoadDeadlineSetting = "PWK_PAGE_LOAD_TIMEOUT";
// What the engine commits in place of an address it refuses to load.
constexpr const char* kBlankPage = "about:blank";

std::string secondsText(double value) {
  char text[G_ASCII_DTOSTR_BUF_SIZE];
  return g_ascii_formatd(text, sizeof text, "%g", value);
}

}  // namespace

DesktopWebView::DesktopWebView(Rect frame, WebKitWebView* view, std::weak_ptr<EngineViewPool> pool)
    : WebView(frame, std::make_shared<WebScrollView>(Rect{0, 0, frame.width, frame.height})),
      overlay_(retain(GTK_OVERLAY(gtk_overlay_new()))),
      view_(retain(view)),
      scripts_(g_cancellable_new()),
      pool_(std::move(pool)) {
  // Drawing without compositing, the engine asks the web process for a
  // picture of a view when it is first drawn, and waits up to half a second
  // for it on the main thread. The web process has none before the page's
  // first layout, and the page cannot commit before the main thread answers
  // the engine's question about the response: every new page would wait the
  // full half second. So the engine view is laid out with its page but not
  // mapped until its first document is in, its load fails, or the fallback
  // passes; the page itself slides in at once.
  gtk_widget_set_child_visible(GTK_WIDGET(view_.get()), FALSE);
  gtk_container_add(GTK_CONTAINER(overlay_.get()), GTK_WIDGET(view_.get()));
  gtk_widget_show(GTK_WIDGET(view_.get()));
  gtk_widget_show(widget());
  firstDrawFallback_ =
      g_timeout_add(static_cast<guint>(gFirstDrawFallbackSeconds * 1000), onFirstDrawFallback, this);
  g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(onDecidePolicy), this);
  g_signal_connect(view_.get(), "load-changed", G_CALLBACK(onLoadChanged), this);
  g_signal_connect(view_.get(), "load-failed", G_CALLBACK(onLoadFailed), this);
  g_signal_connect(view_.get(), "key-press-event", G_CALLBACK(onKeyPress), this);
  std::static_pointer_cast<WebScrollView>(scrollView())->setOnSubview([this](const std::shared_ptr<View>& v) {
    attachToScrollView(v);
  });
}

DesktopWebView::~DesktopWebView() {
  if (firstDrawFallback_) g_source_remove(firstDrawFallback_);
  clearLoadDeadline();
  g_cancellable_cancel(scripts_.get());
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  std::static_pointer_cast<WebScrollView>(scrollView())->setOnSubview(nullptr);
  webkit_web_view_stop_loading(view_.get());
  for (auto& sub : subviews()) detachWidget(*sub);
  for (auto& sub : scrollView()->subviews()) detachWidget(*sub);
  detachWidget(*this);
  // The engine view goes with the overlay or back to the pool; make sure
  // nothing else keeps it.
  gtk_container_remove(GTK_CONTAINER(overlay_.get()), GTK_WIDGET(view_.get()));
  if (auto pool = pool_.lock()) pool->giveBack(std::move(view_));
}

double DesktopWebView::setFirstDrawFallback(double seconds) {
  return std::exchange(gFirstDrawFallbackSeconds, seconds);
}

double DesktopWebView::loadDeadlineSeconds() {
  const char* text = g_getenv(kLoadDeadlineSetting);
  if (!text || !*text) return kLoadDeadlineSeconds;
  char* end = nullptr;
  const double value = g_ascii_strtod(text, &end);
  // Shorter only: a page never waits longer than on the phone.
  return *end == '\0' && value > 0 && value < kLoadDeadlineSeconds ? value : kLoadDeadlineSeconds;
}

void DesktopWebView::startLoadDeadline() {
  clearLoadDeadline();
  // A document read from a local file or handed over as a string, as the
  // bundle's pages are, waits on no server: cut, the page shown for a failure
  // would itself fail, and leave the window blank.
  const char* scheme = g_uri_peek_scheme(provisionalURI_.c_str());
  if (g_strcmp0(scheme, "file") == 0 || g_strcmp0(scheme, "about") == 0) return;
  loadDeadline_ = g_timeout_add(static_cast<guint>(loadDeadlineSeconds() * 1000), onLoadDeadline, this);
}

void DesktopWebView::clearLoadDeadline() {
  if (loadDeadline_) g_source_remove(loadDeadline_);
  loadDeadline_ = 0;
}

// WebKit sets no deadline of its own: a server that accepts and never
// answers, or sends its headers and holds the body, would leave the page
// blank for as long as one waits. The load is stopped; the engine reports
// the stop as a cancelled load, which becomes the timed-out failure.
gboolean DesktopWebView::onLoadDeadline(gpointer data) {
  auto* self = static_cast<DesktopWebView*>(data);
  self->loadDeadline_ = 0;
  self->stoppedAtDeadline_ = true;
  webkit_web_view_stop_loading(self->view_.get());
  return G_SOURCE_REMOVE;
}

void DesktopWebView::noteLoadAsked(std::string address) {
  loadAsked_ = true;
  stoppedAtDeadline_ = false;
  decidedURI_ = std::move(address);
}

gboolean DesktopWebView::onFirstDrawFallback(gpointer data) {
  auto* self = static_cast<DesktopWebView*>(data);
  self->firstDrawFallback_ = 0;
  self->drawEngineView();
  return G_SOURCE_REMOVE;
}

void DesktopWebView::drawEngineView() {
  if (firstDrawFallback_) {
    g_source_remove(firstDrawFallback_);
    firstDrawFallback_ = 0;
  }
  // The keyboard needs nothing here: the engine view has held it since its
  // screen came up, drawn or not.
  gtk_widget_set_child_visible(GTK_WIDGET(view_.get()), TRUE);
}

void DesktopWebView::attachToScrollView(const std::shared_ptr<View>& view) {
  if (auto control = std::dynamic_pointer_cast<PageRefreshControl>(view)) {
    refreshControl_ = control;
    GtkWidget* band = control->widget();
    if (GtkWidget* parent = gtk_widget_get_parent(band)) gtk_container_remove(GTK_CONTAINER(parent), band);
    gtk_overlay_add_overlay(overlay_.get(), band);
    return;
  }
  placeOnOverlay(overlay_.get(), frame(), *view);
}

void DesktopWebView::addSubview(std::shared_ptr<View> view) {
  if (!view) return;
  WebView::addSubview(view);
  placeOnOverlay(overlay_.get(), frame(), *view);
}

void DesktopWebView::setFrame(Rect frame) {
  WebView::setFrame(frame);
  followFrame(*this);
}

void DesktopWebView::willRemoveSubview(View& subview) { detachSubviewWidget(*this, subview); }

void DesktopWebView::setBackgroundColor(Color color) {
  WebView::setBackgroundColor(color);
  GdkRGBA rgba{color.red, color.green, color.blue, color.alpha};
  webkit_web_view_set_background_color(view_.get(), &rgba);
}

// WebKitGTK loads a page by GET only and takes its own cache policy; the app's
// page loads ask for nothing else.
void DesktopWebView::loadRequest(const URLRequest& request) {
  noteLoadAsked(request.url);
  if (mustHold()) return hold([request](DesktopWebView& self) { self.loadRequest(request); });
  GObjectPtr<WebKitURIRequest> uriRequest(webkit_uri_request_new(request.url.c_str()));
  if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(uriRequest.get())) {
    for (const auto& [name, value] : request.headers)
      soup_message_headers_replace(headers, name.c_str(), value.c_str());
  }
  webkit_web_view_load_request(view_.get(), uriRequest.get());
}

void DesktopWebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
  // Relative references resolve against the base's folder; without the final
  // "/" they would resolve one folder up.
  std::string base = baseURL;
  if (!base.empty() && base.back() != '/') base += '/';
  noteLoadAsked(base.empty() ? kBlankPage : base);
  if (mustHold()) return hold([html, baseURL](DesktopWebView& self) { self.loadHTMLString(html, baseURL); });
  webkit_web_view_load_html(view_.get(), html.c_str(), base.empty() ? nullptr : base.c_str());
}

void DesktopWebView::evaluateJavaScript(const std::string& script, ScriptCompletion completion) {
  if (mustHold()) {
    return hold([script, completion = std::move(completion)](DesktopWebView& self) {
      self.evaluateJavaScript(script, completion);
    });
  }
  // Without a callback the web process sends no result back: most answers to
  // the page (a bridge command's script) want none.
  if (!completion) {
    webkit_web_view_evaluate_javascript(view_.get(), script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
    return;
  }
  auto* pending = new PendingScript{std::move(completion)};
  webkit_web_view_evaluate_javascript(view_.get(), script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, scripts_.get(), onScriptFinished, pending);
}

void DesktopWebView::onScriptFinished(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingScript> pending(static_cast<PendingScript*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  GObjectPtr<JSCValue> owned(value);
  if (error) {
    bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_error_free(error);
    // Cancelled means the web view is gone: nobody is waiting any more.
    if (cancelled) return;
  }
  std::string text;
  if (value && jsc_value_is_string(value)) {
    GCharPtr s(jsc_value_to_string(value));
    if (s) text = s.get();
  }
  pending->completion(text);
}

void DesktopWebView::reload() {
  noteLoadAsked(committedURI_);
  if (mustHold()) return hold([](DesktopWebView& self) { self.reload(); });
  webkit_web_view_reload(view_.get());
}

std::string DesktopWebView::mainDocumentURL() const { return committedURI_; }

AddressReading DesktopWebView::readAddress(const std::string& address) const {
  return engineReading(address);
}

AddressReading DesktopWebView::engineReading(const std::string& address) {
  AddressReading reading;
  g_autoptr(WebKitSecurityOrigin) origin = webkit_security_origin_new_for_uri(address.c_str());
  const gchar* protocol = origin ? webkit_security_origin_get_protocol(origin) : nullptr;
  const gchar* host = origin ? webkit_security_origin_get_host(origin) : nullptr;
  if (protocol && *protocol && host && *host) {
    reading.origin = SecurityOrigin{protocol, host, webkit_security_origin_get_port(origin)};
    return reading;
  }
  if (!protocol || g_strcmp0(protocol, "file") != 0) return reading;
  // The engine's URL parser settles "%2e%2e", backslashes and a final ".." before
  // GIO, which WebKit's file loading uses, turns the address into a path.
  GObjectPtr<WebKitURIRequest> request(webkit_uri_request_new(address.c_str()));
  const gchar* canonicalURI = webkit_uri_request_get_uri(request.get());
  GCharPtr path(canonicalURI ? g_filename_from_uri(canonicalURI, nullptr, nullptr) : nullptr);
  if (!path) return reading;
  std::error_code error;
  auto canonical = std::filesystem::weakly_canonical(path.get(), error);
  if (!error) reading.filePath = canonical.string();
  return reading;
}

void DesktopWebView::userRequestedRefresh() {
  if (auto control = refreshControl_.lock()) {
    control->pull();
    return;
  }
  // Without a refresh control the pull-to-refresh view watches the scroll
  // view: act out a pull past its threshold and the release.
  auto scroll = scrollView();
  scroll->userDragged(-80);
  scroll->userEndedDragging();
}

bool DesktopWebView::decideNavigation(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  URLRequest r;
  r.url = webkit_uri_request_get_uri(request);
  if (const gchar* method = webkit_uri_request_get_http_method(request)) r.method = method;
  auto type = static_cast<NavigationType>(webkit_navigation_action_get_navigation_type(action));
  auto d = delegate();
  if (!d) return true;
  ++gDeciding;
  const bool go = d->webViewShouldStartLoadWithRequest(*this, r, type);
  --gDeciding;
  return go;
}

// A view nobody shares yet is not being decided on, and could not be looked
// after while it waits.
bool DesktopWebView::mustHold() const { return gDeciding > 0 && !weak_from_this().expired(); }

void DesktopWebView::hold(std::function<void(DesktopWebView&)> work) {
  gHeld.emplace_back([weak = weak_from_this(), work = std::move(work)] {
    if (auto self = weak.lock()) work(static_cast<DesktopWebView&>(*self));
  });
}

void DesktopWebView::sendHeld() {
  // Taken one at a time from the front: work sent here may start another
  // decision, whose own sending then keeps to the same order.
  while (gDeciding == 0 && !gHeld.empty()) {
    auto work = std::move(gHeld.front());
    gHeld.pop_front();
    work();
  }
}

// A bridge command answers with a script, and a page may tap its next link from
// that answer. Should the new navigation start while the engine still waits
// for the decision on the tapped link, WebKit never lets go of the undecided
// one: it stays, with a timer on the main loop, as long as the page lives, and
// every turn of the loop walks those timers. So what a decision asks of the
// engine goes out only once the engine has the decision: all of it, in the
// order asked, so that a script run before another view's load still reaches
// its page first.
gboolean DesktopWebView::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<DesktopWebView*>(data);
  // The delegate may release the page that owns this view.
  auto keep = self->shared_from_this();
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      if (self->decideNavigation(action)) {
        self->decidedURI_ = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      sendHeld();
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      // The app has no windows. The request still meets the delegate's policy,
      // which runs a bridge URL and opens a tapped link in a new page; what it
      // lets through is not loaded here, since a load started by the app would
      // run under the page shown now, whatever its origin.
      auto* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      self->decideNavigation(action);
      webkit_policy_decision_ignore(decision);
      sendHeld();
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void DesktopWebView::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<DesktopWebView*>(data);
  auto keep = self->shared_from_this();
  auto d = self->delegate();
  if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED) {
    self->takeDecidedURI();
    if (event == WEBKIT_LOAD_REDIRECTED) return;
    self->blankInPlace_ = false;
    self->stoppedAtDeadline_ = false;
    self->startLoadDeadline();
    if (d) d->webViewDidStartLoad(*self);
  } else if (event == WEBKIT_LOAD_COMMITTED) {
    self->clearLoadDeadline();
    self->stoppedAtDeadline_ = false;
    const gchar* uri = webkit_web_view_get_uri(self->view_.get());
    self->committedURI_ = uri ? uri : "";
    // WebKit quietly shows a blank page for an address on a port it refuses
    // (http://127.0.0.1:1/, say) and reports no failure.
    self->blankInPlace_ = self->committedURI_ == kBlankPage && self->provisionalURI_ != kBlankPage;
    self->drawEngineView();
  } else if (event == WEBKIT_LOAD_FINISHED) {
    if (self->finishesToSwallow_ > 0) {
      --self->finishesToSwallow_;
      return;
    }
    if (std::exchange(self->blankInPlace_, false)) {
      Error failure;
      failure.description = "the engine showed a blank page in place of " + self->provisionalURI_;
      self->reportFailure(failure);
      return;
    }
    if (d) d->webViewDidFinishLoad(*self);
  }
}

gboolean DesktopWebView::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
  auto* self = static_cast<DesktopWebView*>(data);
  auto keep = self->shared_from_this();
  ++self->finishesToSwallow_;
  Error failure = loadErrorFrom(error);
  if (std::exchange(self->stoppedAtDeadline_, false) && failure.code == Error::kCancelled) {
    failure.code = Error::kTimedOut;
    failure.description =
        "no document from " + self->provisionalURI_ + " within " + secondsText(loadDeadlineSeconds()) + " s";
  }
  // The delegate shows its own page for failures; WebKit's would replace it.
  const gboolean handled = self->delegate() ? TRUE : FALSE;
  self->reportFailure(failure);
  return handled;
}

// The engine's own address for a load that has only started is still the
// last page's when the page started the load, and empty for a new view's
// first load: the address is the one decided on or asked for.
void DesktopWebView::takeDecidedURI() {
  if (decidedURI_.empty()) {
    const gchar* uri = webkit_web_view_get_uri(view_.get());
    provisionalURI_ = uri ? uri : "";
  } else {
    provisionalURI_ = std::exchange(decidedURI_, {});
  }
}

void DesktopWebView::reportFailure(const Error& failure) {
  clearLoadDeadline();
  auto d = delegate();
  loadAsked_ = false;
  if (d) d->webViewDidFailLoadWithError(*this, failure);
  // A load that replaced this one, or a page the delegate shows for the
  // failure, is drawn once it is in: drawn now, the view would wait for the
  // web process's picture again.
  if (failure.code != Error::kCancelled && !loadAsked_) drawEngineView();
}

gboolean DesktopWebView::onKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<DesktopWebView*>(data);
  guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  bool reloadKey = (event->keyval == GDK_KEY_F5 && mods == 0) ||
                   ((event->keyval == GDK_KEY_r || event->keyval == GDK_KEY_R) && mods == GDK_CONTROL_MASK);
  if (!reloadKey) return FALSE;
  auto keep = self->shared_from_this();
  self->userRequestedRefresh();
  return TRUE;
}

}  // namespace pwk::gtk
