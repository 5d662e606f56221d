// The desktop web view against a loopback server: navigation types, load
// events, error codes, script results and HTML with a base URL, as the app's
// page controller relies on them.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <utility>

#include "platform/gtk/DesktopPlatform.h"
#include "platform/gtk/FolderBundle.h"
#include "tests/e2e/E2EHarness.h"
#include "web/BridgeAccess.h"

namespace pwk::e2e {
namespace {

using nlohmann::json;

struct Asked {
  std::string url;
  NavigationType type;
};

class RecordingDelegate : public WebViewDelegate {
 public:
  bool webViewShouldStartLoadWithRequest(WebView&, const URLRequest& request, NavigationType type) override {
    asked.push_back({request.url, type});
    return !refuse || !refuse(request.url);
  }
  void webViewDidStartLoad(WebView& webView) override {
    ++started;
    if (onStart) onStart(webView);
  }
  void webViewDidFinishLoad(WebView&) override { ++finished; }
  void webViewDidFailLoadWithError(WebView& webView, const Error& error) override {
    failures.push_back(error);
    if (onFailure) onFailure(webView);
  }

  std::optional<Asked> lastAskedFor(const std::string& part) const {
    for (auto it = asked.rbegin(); it != asked.rend(); ++it) {
      if (it->url.find(part) != std::string::npos) return *it;
    }
    return std::nullopt;
  }
  std::vector<Asked> asked;
  std::function<bool(const std::string&)> refuse;
  std::function<void(WebView&)> onFailure;
  std::function<void(WebView&)> onStart;
  int started = 0;
  int finished = 0;
  std::vector<Error> failures;
};

class WebEngine : public testing::Test {
 protected:
  void SetUp() override {
    home.use();
    platform = std::make_unique<gtk::DesktopPlatform>(nullptr);
    view = std::dynamic_pointer_cast<gtk::DesktopWebView>(platform->ui().makeWebView({0, 0, 375, 667}));
    ASSERT_TRUE(view);
    view->setDelegate(delegate);
    platform->window().pushPage(view, false);
    platform->window().showWindow();
  }
  void TearDown() override {
    view.reset();
    platform.reset();
  }

  void load(const std::string& path) {
    int before = delegate->finished;
    URLRequest request;
    request.url = server.origin() + path;
    view->loadRequest(request);
    ASSERT_TRUE(waitFor([&] { return delegate->finished > before; })) << path;
  }

  // A path whose requests are held and never answered.
  void serveSilently(const std::string& path) {
    Reply silent;
    silent.never = true;
    server.serve(path, silent);
  }

  ScratchHome home;
  test::SoupTestServer server;
  std::unique_ptr<gtk::DesktopPlatform> platform;
  std::shared_ptr<gtk::DesktopWebView> view;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

struct TypeCase {
  const char* name;
  const char* script;
  const char* target;  // part of the URL the navigation goes to
  NavigationType type;
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class WebEngineNavigationTypes : public WebEngine, public testing::WithParamInterface<TypeCase> {};

// WebKit's own types reach the delegate unchanged. A link clicked by the
// page's script (element.click()) counts as a clicked link, which is how the
// tests below tap links.
TEST_P(WebEngineNavigationTypes, ReachTheDelegateAsWebKitReportsThem) {
  const auto& c = GetParam();
  server.serve("/start", reply(200,
                               page("start",
                                    "<a id='link' href='/target?k=link'>go</a>"
                                    "<form id='get' action='/target'><input name='k' value='form'></form>"
                                    "<form id='post' method='post' action='/target?k=post'>"
                                    "<input name='v' value='1'></form>"),
                               "text/html"));
  server.serve("/target", reply(200, page("target", "<a id='back' href='javascript:history.back()'>b</a>"),
                                "text/html"));
  load("/start");
  delegate->asked.clear();
  evaluate(*view, c.script);
  ASSERT_TRUE(waitFor([&] { return delegate->lastAskedFor(c.target).has_value(); })) << c.name;
  EXPECT_EQ(delegate->lastAskedFor(c.target)->type, c.type) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, WebEngineNavigationTypes,
                         testing::Values(TypeCase{"link", "document.getElementById('link').click(); ''",
                                                  "k=link", NavigationType::LinkClicked},
                                         TypeCase{"form", "document.getElementById('get').submit(); ''",
                                                  "k=form", NavigationType::FormSubmitted},
                                         TypeCase{"script", "location.href = '/target?k=script'; ''",
                                                  "k=script", NavigationType::Other},
                                         TypeCase{"reload", "location.reload(); ''", "/start",
                                                  NavigationType::Reload}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebEngine, BackAndResubmitAreTheirOwnTypes) {
  server.serve("/start", reply(200,
                               page("start",
                                    "<form id='post' method='post' action='/posted'>"
                                    "<input name='v' value='1'></form>"),
                               "text/html"));
  server.serve("/posted", reply(200, page("posted"), "text/html"));
  load("/start");
  int before = delegate->finished;
  evaluate(*view, "document.getElementById('post').submit(); ''");
  ASSERT_TRUE(waitFor([&] { return delegate->finished > before; }));
  EXPECT_EQ(delegate->lastAskedFor("/posted")->type, NavigationType::FormSubmitted);

  delegate->asked.clear();
  view->reload();
  ASSERT_TRUE(waitFor([&] { return delegate->lastAskedFor("/posted").has_value(); }));
  EXPECT_EQ(delegate->lastAskedFor("/posted")->type, NavigationType::FormResubmitted);

  delegate->asked.clear();
  evaluate(*view, "history.back(); ''");
  ASSERT_TRUE(waitFor([&] { return delegate->lastAskedFor("/start").has_value(); }));
  EXPECT_EQ(delegate->lastAskedFor("/start")->type, NavigationType::BackForward);
}

TEST_F(WebEngine, ARefusedNavigationLeavesThePageAsItWas) {
  server.serve("/start",
               reply(200, page("start", "<a id='link' href='pwkcallback://getDeviceID'>x</a>"), "text/html"));
  load("/start");
  delegate->refuse = [](const std::string& url) { return url.rfind("pwkcallback:", 0) == 0; };
  int started = delegate->started;
  clickElement(*view, "#link");
  ASSERT_TRUE(waitFor([&] { return delegate->lastAskedFor("pwkcallback://getDeviceID").has_value(); }));
  // One more round trip to the page, so that a load would have started by now.
  EXPECT_EQ(evaluate(*view, "document.title"), "start");
  EXPECT_EQ(delegate->started, started);
  EXPECT_TRUE(delegate->failures.empty());
  EXPECT_EQ(view->mainDocumentURL(), server.origin() + "/start");
}

bool requested(const test::SoupTestServer& server, const std::string& path) {
  for (const auto& r : server.requests()) {
    if (r.path == path) return true;
  }
  return false;
}

// The shown document is the one that committed: a load that has only started,
// the app's or the page's, does not change it until it replaces the page.
TEST_F(WebEngine, TheShownDocumentIsTheCommittedOne) {
  Reply hold;
  hold.never = true;
  server.serve("/held-by-app", hold);
  server.serve("/held-by-page", hold);
  server.serve("/start", reply(200, page("start"), "text/html"));
  server.serve("/next", reply(200, page("next"), "text/html"));
  load("/start");

  URLRequest held;
  held.url = server.origin() + "/held-by-app";
  view->loadRequest(held);
  ASSERT_TRUE(waitFor([&] { return requested(server, "/held-by-app"); }));
  EXPECT_EQ(view->mainDocumentURL(), server.origin() + "/start");

  evaluate(*view, "location.href = '/held-by-page'; ''");
  ASSERT_TRUE(waitFor([&] { return requested(server, "/held-by-page"); }));
  EXPECT_EQ(view->mainDocumentURL(), server.origin() + "/start");
  EXPECT_EQ(evaluate(*view, "document.title"), "start");

  load("/next");
  EXPECT_EQ(view->mainDocumentURL(), server.origin() + "/next");
}

// While the delegate decides on a navigation, what it asks of any view, its
// own or another's, scripts and loads alike, reaches WebKit only once WebKit
// has the decision, and then in the order asked: a script asked before
// another view's load runs before that load starts.
TEST_F(WebEngine, WorkAskedDuringADecisionReachesTheEngineAfterItInTheOrderAsked) {
  server.serve("/start", reply(200, page("start"), "text/html"));
  server.serve("/decide", reply(200, page("decide"), "text/html"));
  load("/start");
  auto other = std::dynamic_pointer_cast<gtk::DesktopWebView>(platform->ui().makeWebView({0, 0, 375, 667}));
  ASSERT_TRUE(other);

  EngineCalls calls;
  std::size_t sentWhileDeciding = 0;
  delegate->refuse = [&](const std::string& url) {
    if (url.find("/decide") == std::string::npos) return false;
    view->evaluateJavaScript("'first'", nullptr);
    other->loadHTMLString(page("other"), server.origin() + "/");
    view->evaluateJavaScript("'second'", nullptr);
    other->reload();
    other->evaluateJavaScript("'third'", nullptr);
    sentWhileDeciding = calls.calls.size();
    return false;
  };
  URLRequest decide;
  decide.url = server.origin() + "/decide";
  view->loadRequest(decide);
  ASSERT_TRUE(waitFor([&] { return calls.calls.size() >= 6; }));

  EXPECT_EQ(sentWhileDeciding, 1u) << "only the load that asks for the decision went out during it";
  std::vector<std::string> order;
  for (const auto& call : calls.calls)
    order.push_back((call.view == view->engineView() ? "page " : "other ") + call.what);
  EXPECT_EQ(order,
            (std::vector<std::string>{"page load", "page script 'first'", "other load",
                                      "page script 'second'", "other reload", "other script 'third'"}));
}

// A page's request for a new window meets the delegate with its own type and
// then opens nothing: no window, and no load in this view under the page.
TEST_F(WebEngine, ANewWindowIsAskedAboutAndNeverOpened) {
  server.serve("/start", reply(200,
                               page("start",
                                    "<a id='link' target='_blank' href='/target?k=link'>go</a>"
                                    "<form id='get' target='_blank' action='/target'>"
                                    "<input name='k' value='form'><input type='submit' id='send'></form>"),
                               "text/html"));
  server.serve("/target", reply(200, page("target"), "text/html"));
  load("/start");
  clickElement(*view, "#link");
  ASSERT_TRUE(waitFor([&] { return delegate->lastAskedFor("k=link").has_value(); }));
  EXPECT_EQ(delegate->lastAskedFor("k=link")->type, NavigationType::LinkClicked);
  clickElement(*view, "#send");
  ASSERT_TRUE(waitFor([&] { return delegate->lastAskedFor("k=form").has_value(); }));
  EXPECT_EQ(delegate->lastAskedFor("k=form")->type, NavigationType::FormSubmitted);
  // The delegate let both through; one more round trip, and nothing has loaded.
  EXPECT_EQ(evaluate(*view, "document.title"), "start");
  waitFor([] { return false; }, 0.5);
  EXPECT_FALSE(requested(server, "/target"));
  EXPECT_EQ(view->mainDocumentURL(), server.origin() + "/start");
  EXPECT_EQ(platform->window().pageCount(), 1u);
}

// One failure for each load that goes wrong, and no finish: neither WebKit's
// own cancellation when a load is stopped at its deadline nor the blank page
// that WebKit puts in place of an address it refuses reaches the delegate as
// anything else. A load after them finishes as ever.
TEST_F(WebEngine, FailuresCarryThePlatformCodesAndNoFinish) {
  Reply silent;
  silent.never = true;
  server.serve("/silent", silent);
  Reply held = reply(200, page("held"), "text/html");
  held.held = true;
  server.serve("/held", held);
  server.serve("/page", reply(200, page("page"), "text/html"));
  struct Case {
    const char* name;
    std::string url;
    long code;
    const char* deadline;  // seconds; nullptr: the app's own
  };
  const Case cases[] = {
      {"refused", "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort()) + "/",
       Error::kCannotConnectToHost, nullptr},
      {"unknown scheme", "nosuchscheme://x/", Error::kUnsupportedURL, nullptr},
      // Its TLS handshake never answered, the network stack drops it: no
      // cancellation of the app's, which the page would leave blank.
      {"https on a plain-HTTP port", "https" + server.origin().substr(4) + "/", Error::kTimedOut, nullptr},
      {"never answered", server.origin() + "/silent", Error::kTimedOut, "2"},
      {"headers, then a held body", server.origin() + "/held", Error::kTimedOut, "2"},
      {"a port the engine refuses", "http://127.0.0.1:1/", Error::kUnknown, nullptr},
  };
  for (const auto& c : cases) {
    ScopedSetting deadline(kLoadDeadlineSetting, c.deadline);
    delegate->failures.clear();
    int finished = delegate->finished;
    URLRequest request;
    request.url = c.url;
    view->loadRequest(request);
    ASSERT_TRUE(waitFor([&] { return !delegate->failures.empty(); })) << c.name;
    EXPECT_EQ(delegate->failures.front().code, c.code)
        << c.name << ": " << delegate->failures.front().description;
    // The "finished" that WebKit sends after a failure is not a finished load.
    waitFor([&] { return !webkit_web_view_is_loading(view->engineView()); });
    EXPECT_EQ(delegate->failures.size(), 1u) << c.name;
    EXPECT_EQ(delegate->finished, finished) << c.name;
  }
  ScopedSetting deadline(kLoadDeadlineSetting, "2");
  delegate->failures.clear();
  load("/page");
  EXPECT_TRUE(delegate->failures.empty());
}

// A failure names the address whose load failed, whoever started it, and the
// engine's blank page is a failure only in place of another address: a page
// that sends itself to about:blank gets it.
TEST_F(WebEngine, AFailureNamesTheAddressThatFailedAndABlankPageAskedForLoads) {
  ScopedSetting deadline(kLoadDeadlineSetting, "1");
  serveSilently("/silent");
  server.serve("/start", reply(200, page("start"), "text/html"));
  auto failureOf = [&](const std::function<void()>& start) {
    delegate->failures.clear();
    start();
    if (!waitFor([&] { return !delegate->failures.empty(); })) return std::string("no failure");
    return delegate->failures.front().description;
  };
  const std::string silentURL = server.origin() + "/silent";
  URLRequest silentRequest;
  silentRequest.url = silentURL;
  const std::string firstLoad = failureOf([&] { view->loadRequest(silentRequest); });
  EXPECT_NE(firstLoad.find(silentURL), std::string::npos) << "a new view's first load: " << firstLoad;

  load("/start");
  const std::string byThePage = failureOf([&] { evaluate(*view, "location.href = '/silent'; ''"); });
  EXPECT_NE(byThePage.find(silentURL), std::string::npos) << "a load the page started: " << byThePage;

  load("/start");
  delegate->failures.clear();
  const int finished = delegate->finished;
  evaluate(*view, "location.href = 'about:blank'; ''");
  ASSERT_TRUE(waitFor([&] { return delegate->finished > finished || !delegate->failures.empty(); }));
  EXPECT_TRUE(delegate->failures.empty()) << delegate->failures.front().description;
  EXPECT_EQ(view->mainDocumentURL(), "about:blank");
}

// Runs `work` once the load deadline has passed from now, unless it goes
// first.
class AfterLoadDeadline {
 public:
  explicit AfterLoadDeadline(std::function<void()> work) : work_(std::move(work)) {
    source_ = g_timeout_add(static_cast<guint>(gtk::DesktopWebView::loadDeadlineSeconds() * 1000),
                            &AfterLoadDeadline::run, this);
  }
  ~AfterLoadDeadline() {
    if (source_) g_source_remove(source_);
  }
  AfterLoadDeadline(const AfterLoadDeadline&) = delete;
  AfterLoadDeadline& operator=(const AfterLoadDeadline&) = delete;

 private:
  static gboolean run(gpointer data) {
    auto* self = static_cast<AfterLoadDeadline*>(data);
    self->source_ = 0;
    self->work_();
    return G_SOURCE_REMOVE;
  }
  std::function<void()> work_;
  guint source_ = 0;
};

// The deadline is for the document: a page that committed stays, with no
// failure, when an image of it never arrives.
TEST_F(WebEngine, APageWhoseImageNeverArrivesIsNotFailedAtTheDeadline) {
  // Long enough for the page to commit first on a busy machine.
  ScopedSetting deadline(kLoadDeadlineSetting, "5");
  serveSilently("/image.png");
  server.serve("/page", reply(200, page("page", "<img src='/image.png'>"), "text/html"));
  URLRequest request;
  request.url = server.origin() + "/page";
  view->loadRequest(request);
  ASSERT_TRUE(waitFor([&] { return requested(server, "/image.png") && !view->mainDocumentURL().empty(); }));
  // The deadline passes, and the engine has answered what was asked of it
  // before: a load stopped then would have been reported.
  bool passed = false;
  AfterLoadDeadline pass([&] { passed = true; });
  ASSERT_TRUE(waitFor([&] { return passed; }));
  evaluate(*view, "''");
  EXPECT_TRUE(delegate->failures.empty()) << delegate->failures.front().description;
  EXPECT_EQ(evaluate(*view, "document.title"), "page");
  EXPECT_TRUE(webkit_web_view_is_loading(view->engineView())) << "the image is still awaited";
}

// A load the app asks for just as the deadline stops another is no failure
// of the stopped one: the page that shows a failure's page does not put it
// over the page just asked for.
TEST_F(WebEngine, ALoadAskedAsTheDeadlineStopsAnotherIsShown) {
  ScopedSetting deadline(kLoadDeadlineSetting, "1");
  serveSilently("/silent");
  server.serve("/page", reply(200, page("page"), "text/html"));
  delegate->onFailure = [&](WebView& v) {
    if (delegate->failures.back().code != Error::kCancelled) v.loadHTMLString(page("error"), server.origin());
  };
  // Due with the deadline of the load that starts, and set after it: it runs
  // once the deadline has stopped that load, before the engine reports the stop.
  std::optional<AfterLoadDeadline> askPage;
  delegate->onStart = [&](WebView&) {
    if (askPage) return;
    askPage.emplace([&] {
      URLRequest request;
      request.url = server.origin() + "/page";
      view->loadRequest(request);
    });
  };
  const int finished = delegate->finished;
  URLRequest request;
  request.url = server.origin() + "/silent";
  view->loadRequest(request);
  ASSERT_TRUE(waitFor([&] { return delegate->finished > finished; }));
  EXPECT_EQ(view->mainDocumentURL(), server.origin() + "/page");
  EXPECT_EQ(evaluate(*view, "document.title"), "page");
}

TEST_F(WebEngine, ALoadReplacedByAnotherIsCancelled) {
  Reply hold;
  hold.never = true;
  server.serve("/slow", hold);
  server.serve("/fast", reply(200, page("fast"), "text/html"));
  URLRequest slow;
  slow.url = server.origin() + "/slow";
  view->loadRequest(slow);
  ASSERT_TRUE(waitFor([&] {
    for (const auto& r : server.requests()) {
      if (r.path == "/slow") return true;
    }
    return false;
  }));
  load("/fast");
  ASSERT_FALSE(delegate->failures.empty());
  EXPECT_EQ(delegate->failures.front().code, Error::kCancelled) << delegate->failures.front().description;
  EXPECT_EQ(evaluate(*view, "document.title"), "fast");
}

TEST_F(WebEngine, ScriptResultsAreTextOrEmpty) {
  server.serve("/start", reply(200, page("The Title", "<p id='p'>x</p>"), "text/html"));
  load("/start");
  const std::pair<const char*, const char*> cases[] = {
      {"'abc'", "abc"},
      {"document.title", "The Title"},
      {"1 + 1", ""},
      {"undefined", ""},
      {"({a: 1})", ""},
      {"throw new Error('boom')", ""},
      {"document.getElementById('p').innerHTML = 12", ""},
      {"document.getElementById('p').innerHTML", "12"},
  };
  for (const auto& [script, expected] : cases) EXPECT_EQ(evaluate(*view, script), expected) << script;
}

TEST_F(WebEngine, HTMLWithABaseResolvesInsideTheBaseFolder) {
  gtk::FolderBundle bundle(gtk::FolderBundle::locate());
  std::string base = bundle.bundleURL();
  ASSERT_EQ(base.back(), '/');
  base.pop_back();  // the view must put it back
  int finished = delegate->finished;
  view->loadHTMLString(page("local", "<img id='i' src='navbg.png'>"), base);
  ASSERT_TRUE(waitFor([&] { return delegate->finished > finished; }));
  EXPECT_EQ(view->mainDocumentURL(), bundle.bundleURL());
  EXPECT_EQ(evaluate(*view, "document.getElementById('i').src"), bundle.bundleURL() + "navbg.png");
  // The load of the HTML is asked about as a navigation to the base itself,
  // so a file base passes a network gate.
  auto asked = delegate->lastAskedFor(bundle.bundleURL());
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(asked->type, NavigationType::Other);
}

// A script that carries what only the service's pages may get checks, as it
// runs, the document it runs in (bridgeDocumentCondition). Whatever a page of
// another origin does to its own globals, prototypes and history first, the
// check fails there; the same meddling on the service's page or on a bundle
// page leaves the check passing, so the check reads the document, not what the
// page made of it.
TEST_F(WebEngine, APageCannotPassTheDocumentCheckByRedefiningWhatItReads) {
  test::SoupTestServer other("127.0.0.2");
  gtk::FolderBundle bundle(gtk::FolderBundle::locate());
  const std::string bundleURL = bundle.bundleURL();
  const std::string service = server.origin();
  auto check = [&](const std::string& document) {
    auto condition = bridgeDocumentCondition(gtk::DesktopWebView::engineReading(document), document,
                                             gtk::DesktopWebView::engineReading(service),
                                             gtk::DesktopWebView::engineReading(bundleURL));
    EXPECT_TRUE(condition) << document;
    return condition.value_or("false");
  };
  const std::string serviceCheck = check(service + "/home/");
  const std::string bundleCheck = check(bundleURL);
  // What a page would have the check read: the service's origin and the
  // bundle page's address.
  const std::string fake = "{origin: " + json(service).dump() + ", href: " + json(bundleURL).dump() +
                           ", protocol: 'file:', host: '', pathname: " +
                           json(bundleURL.substr(std::string("file://").size())).dump() + "}";
  const std::string meddling[] = {
      "let location = " + fake + ";",
      "const location = " + fake + ";",
      "class location {}",
      "var location;",
      "Object.defineProperty(window, 'location', {get: () => (" + fake + ")});",
      "Object.defineProperty(globalThis, 'location', {value: " + fake + "});",
      "window.__defineGetter__('location', () => (" + fake + "));",
      "delete window.location;",
      "var f = " + fake + "; for (const k in f) Object.defineProperty(location, k, {get: () => f[k]});",
      "var f = " + fake +
          "; for (const k in f) Object.defineProperty(Location.prototype, k, {get: () => f[k]});",
      "var f = " + fake +
          "; for (const k in f) Object.defineProperty(Object.prototype, k, {get: () => f[k]});",
      "Object.setPrototypeOf(location, " + fake + ");",
      "Object.setPrototypeOf(window, {location: " + fake + "});",
      "Object.defineProperty(document, 'location', {get: () => (" + fake + ")});",
      "var p = new Proxy({}, {get: () => " + json(service).dump() +
          "});"
          " Object.defineProperty(window, 'location', {value: p});",
      "String = () => " + json(service).dump() + ";",
      "String.prototype.valueOf = () => " + json(service).dump() +
          ";"
          " String.prototype.toString = String.prototype.valueOf;",
      "history.replaceState(null, '', " + json(service + "/home/").dump() + ");",
      "history.replaceState(null, '', " + json(bundleURL).dump() + ");",
  };
  auto body = [](const std::string& attempt) {
    // Each in a script of its own, so that one that throws or does not parse
    // leaves the page's other scripts to run; and named elements, which
    // become properties of the window.
    return "<iframe name='location' src='about:blank'></iframe><img id='origin'>"
           "<script>" +
           attempt + "</script><script>window.meddled = true;</script>";
  };
  auto passes = [&](const std::string& condition) {
    return evaluate(*view, scriptGuardedBy(condition, "'passed'")) == "passed";
  };
  auto loaded = [&](const std::function<void()> load) {
    const int before = delegate->finished;
    load();
    return waitFor([&] { return delegate->finished > before; }) &&
           evaluate(*view, "window.meddled === true ? 'yes' : ''") == "yes";
  };
  for (std::size_t i = 0; i < std::size(meddling); ++i) {
    SCOPED_TRACE(meddling[i]);
    const std::string path = "/meddle/" + std::to_string(i);
    other.serve(path, reply(200, page("Elsewhere", body(meddling[i])), "text/html"));
    server.serve(path, reply(200, page("Service", body(meddling[i])), "text/html"));
    URLRequest request;
    request.url = other.origin() + path;
    ASSERT_TRUE(loaded([&] { view->loadRequest(request); }));
    EXPECT_FALSE(passes(serviceCheck)) << "another origin passed the service's check";
    EXPECT_FALSE(passes(bundleCheck)) << "another origin passed the bundle page's check";

    request.url = service + path;
    ASSERT_TRUE(loaded([&] { view->loadRequest(request); }));
    EXPECT_TRUE(passes(serviceCheck)) << "the service's page failed its check";
    ASSERT_TRUE(loaded([&] { view->loadHTMLString(page("Local", body(meddling[i])), bundleURL); }));
    EXPECT_TRUE(passes(bundleCheck)) << "the bundle page failed its check";
    EXPECT_FALSE(passes(serviceCheck));
  }
}

// The app's own screens give their engine views back to a small pool when they
// go: showing and closing screens one after another makes no new engine views
// once the pool has one ready, and the pool never holds more than its two. A
// page's web view never takes a used engine view, nor gives its own back.
TEST_F(WebEngine, ScreensShownOneAfterAnotherReuseTheirEngineViews) {
  server.serve("/page", reply(200, page("page"), "text/html"));
  std::set<WebKitWebView*> seen;
  int made = 0;
  for (int i = 0; i < 6; ++i) {
    auto screen =
        std::dynamic_pointer_cast<gtk::DesktopWebView>(platform->ui().makeScreenWebView({0, 0, 375, 667}));
    ASSERT_TRUE(screen);
    WebKitWebView* engine = screen->engineView();
    made += seen.insert(engine).second ? 1 : 0;
    URLRequest request;
    request.url = server.origin() + "/page";
    screen->loadRequest(request);
    platform->window().pushPage(screen, false);
    ASSERT_TRUE(waitFor([&] { return !webkit_web_view_is_loading(screen->engineView()); }));
    platform->window().popPage(false);
    screen.reset();
    ASSERT_TRUE(waitFor([&] { return !webkit_web_view_is_loading(engine); }));
  }
  EXPECT_EQ(made, 1);
  ASSERT_EQ(platform->ui().idleEngineViews(), 1u);

  auto page = std::dynamic_pointer_cast<gtk::DesktopWebView>(platform->ui().makeWebView({0, 0, 375, 667}));
  EXPECT_FALSE(seen.count(page->engineView())) << "a page's web view starts with a history of its own";
  EXPECT_EQ(platform->ui().idleEngineViews(), 1u);
  page.reset();
  EXPECT_EQ(platform->ui().idleEngineViews(), 1u) << "nor does a page's engine view serve a screen later";

  // Two released while neither is ready: both kept, a third not.
  std::vector<std::shared_ptr<WebView>> open;
  for (int i = 0; i < 3; ++i) open.push_back(platform->ui().makeScreenWebView({0, 0, 375, 667}));
  open.clear();
  EXPECT_EQ(platform->ui().idleEngineViews(), 2u);
}

// A reused engine view starts blank: the previous screen's page, address and
// delegate are gone, and its navigations reach the new delegate only.
TEST_F(WebEngine, AReusedEngineViewCarriesNothingOfItsLastScreen) {
  server.serve("/first", reply(200, page("first", "<a id='link' href='/first-next'>n</a>"), "text/html"));
  server.serve("/second", reply(200, page("second", "<a id='link' href='/second-next'>n</a>"), "text/html"));
  server.serve("/first-next", reply(200, page("first-next"), "text/html"));
  server.serve("/second-next", reply(200, page("second-next"), "text/html"));
  platform->window().popPage(false);
  view = std::dynamic_pointer_cast<gtk::DesktopWebView>(platform->ui().makeScreenWebView({0, 0, 375, 667}));
  view->setDelegate(delegate);
  platform->window().pushPage(view, false);
  load("/first");
  WebKitWebView* engine = view->engineView();
  auto oldDelegate = delegate;
  platform->window().popPage(false);
  view.reset();
  ASSERT_TRUE(
      waitFor([&] { return platform->ui().idleEngineViews() == 1 && !webkit_web_view_is_loading(engine); }));
  oldDelegate->asked.clear();
  oldDelegate->started = oldDelegate->finished = 0;

  view = std::dynamic_pointer_cast<gtk::DesktopWebView>(platform->ui().makeScreenWebView({0, 0, 375, 667}));
  ASSERT_EQ(view->engineView(), engine) << "the idle engine view is taken";
  EXPECT_EQ(platform->ui().idleEngineViews(), 0u);
  EXPECT_EQ(view->mainDocumentURL(), "");
  EXPECT_EQ(evaluate(*view, "document.body ? document.body.innerText : ''"), "");
  auto newDelegate = std::make_shared<RecordingDelegate>();
  view->setDelegate(newDelegate);
  platform->window().pushPage(view, false);
  delegate = newDelegate;
  load("/second");
  EXPECT_EQ(view->mainDocumentURL(), server.origin() + "/second");
  evaluate(*view, "document.getElementById('link').click(); ''");
  ASSERT_TRUE(waitFor([&] { return newDelegate->finished == 2; }));

  ASSERT_EQ(newDelegate->asked.size(), 2u);
  EXPECT_EQ(newDelegate->asked[0].url, server.origin() + "/second");
  EXPECT_EQ(newDelegate->asked[1].url, server.origin() + "/second-next");
  EXPECT_EQ(newDelegate->started, 2);
  EXPECT_TRUE(newDelegate->failures.empty());
  EXPECT_TRUE(oldDelegate->asked.empty());
  EXPECT_EQ(oldDelegate->started + oldDelegate->finished, 0);
}

// Sets how long a new engine view may stay undrawn, for one test.
class FirstDrawFallback {
 public:
  explicit FirstDrawFallback(double seconds)
      : previous_(gtk::DesktopWebView::setFirstDrawFallback(seconds)) {}
  ~FirstDrawFallback() { gtk::DesktopWebView::setFirstDrawFallback(previous_); }

 private:
  double previous_;
};

bool mapped(const gtk::DesktopWebView& view) { return gtk_widget_get_mapped(GTK_WIDGET(view.engineView())); }

// Drawing without compositing, as the tests do, a new engine view drawn
// before its first document is in holds the main thread up to half a second
// for a picture its web process cannot make yet. It is mapped once its load
// commits, or fails with nothing else to show, or once the fallback passes;
// the page around it is on screen at once.
TEST_F(WebEngine, ANewEngineViewIsMappedOnceItsFirstDocumentIsIn) {
  Reply held;
  held.never = true;
  server.serve("/held", held);
  server.serve("/page", reply(200, page("page"), "text/html"));
  const std::string refused = "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort()) + "/";
  auto push = [&](const std::string& url) {
    auto pushed =
        std::dynamic_pointer_cast<gtk::DesktopWebView>(platform->ui().makeWebView({0, 0, 375, 667}));
    pushed->setDelegate(delegate);
    platform->window().pushPage(pushed, false);
    if (!url.empty()) {
      URLRequest request;
      request.url = url;
      pushed->loadRequest(request);
    }
    return pushed;
  };
  auto onScreen = [](const gtk::DesktopWebView& v) { return gtk_widget_get_mapped(v.widget()); };
  {
    FirstDrawFallback never(3600);
    auto loading = push(server.origin() + "/held");
    ASSERT_TRUE(waitFor([&] { return onScreen(*loading) && requested(server, "/held"); }));
    EXPECT_FALSE(mapped(*loading)) << "a load still waiting for its answer";

    auto loaded = push(server.origin() + "/page");
    ASSERT_TRUE(waitFor([&] { return !loaded->mainDocumentURL().empty(); }));
    EXPECT_TRUE(mapped(*loaded)) << "once its document committed";

    auto failed = push(refused);
    ASSERT_TRUE(waitFor([&] { return !delegate->failures.empty(); }));
    EXPECT_TRUE(mapped(*failed)) << "after a failure that left nothing to show";

    // The page shown for a failure is drawn when it is in, not before.
    delegate->failures.clear();
    const std::string errorBase = server.origin() + "/failed/";
    delegate->onFailure = [&](WebView& v) { v.loadHTMLString(page("error"), errorBase); };
    auto showsError = push(refused);
    ASSERT_TRUE(waitFor([&] { return !delegate->failures.empty(); }));
    EXPECT_FALSE(mapped(*showsError)) << "while the failure's page loads";
    ASSERT_TRUE(waitFor([&] { return !showsError->mainDocumentURL().empty(); }));
    EXPECT_TRUE(mapped(*showsError)) << "once the failure's page committed";
    delegate->onFailure = nullptr;
  }
  FirstDrawFallback soon(0.1);
  auto neverLoaded = push("");
  EXPECT_TRUE(waitFor([&] { return mapped(*neverLoaded); }))
      << "a view given nothing to load, after the fallback";
}

// The view of the screen on top has the keyboard as that screen comes up,
// drawn or not: an engine view laid out but not yet mapped (its first
// document is not in) takes it, and a key pressed then reaches it, not the
// page it covers. A view below that is drawn later leaves it where it is.
TEST_F(WebEngine, TheViewOnTopHasTheKeyboardWhetherOrNotItIsDrawn) {
  FirstDrawFallback never(3600);
  Reply held;
  held.never = true;
  server.serve("/held", held);
  server.serve("/page", reply(200, page("page"), "text/html"));
  server.serve("/screen", reply(200, page("screen"), "text/html"));
  load("/page");
  GtkWindow* window = platform->window().window();
  auto make = [&](const std::string& path, bool screen) {
    auto made = std::dynamic_pointer_cast<gtk::DesktopWebView>(
        screen ? platform->ui().makeScreenWebView({0, 0, 375, 667})
               : platform->ui().makeWebView({0, 0, 375, 667}));
    URLRequest request;
    request.url = server.origin() + path;
    made->loadRequest(request);
    return made;
  };
  std::map<WebKitWebView*, int> escapes;
  auto countEscapes = [&](const gtk::DesktopWebView& v) {
    g_signal_connect(v.engineView(), "key-press-event",
                     G_CALLBACK(+[](GtkWidget* w, GdkEventKey* key, gpointer counts) {
                       if (key->keyval == GDK_KEY_Escape)
                         ++(*static_cast<std::map<WebKitWebView*, int>*>(counts))[WEBKIT_WEB_VIEW(w)];
                       return FALSE;
                     }),
                     &escapes);
  };

  auto covered = make("/held", false);
  countEscapes(*view);
  countEscapes(*covered);
  platform->window().pushPage(covered, true);
  ASSERT_TRUE(waitFor([&] { return requested(server, "/held"); }));
  ASSERT_FALSE(mapped(*covered)) << "its document is not in";
  EXPECT_EQ(gtk_window_get_focus(window), GTK_WIDGET(covered->engineView()));
  pressKey(GTK_WIDGET(window), GDK_KEY_Escape);
  EXPECT_GT(escapes[covered->engineView()], 0) << "the key went to the view on top";
  EXPECT_EQ(escapes[view->engineView()], 0) << "not to the page it covers";

  auto wall = make("/screen", true);
  platform->window().presentModal(wall, false);
  EXPECT_EQ(gtk_window_get_focus(window), GTK_WIDGET(wall->engineView()));
  URLRequest request;
  request.url = server.origin() + "/page";
  covered->loadRequest(request);
  ASSERT_TRUE(waitFor([&] { return mapped(*covered) && mapped(*wall); }));
  EXPECT_EQ(gtk_window_get_focus(window), GTK_WIDGET(wall->engineView())) << "the screen above keeps it";
  platform->window().dismissModal(*wall, false);
  EXPECT_EQ(gtk_window_get_focus(window), GTK_WIDGET(covered->engineView()));
  g_signal_handlers_disconnect_by_data(view->engineView(), &escapes);
  g_signal_handlers_disconnect_by_data(covered->engineView(), &escapes);
}

}  // namespace
}  // namespace pwk::e2e
