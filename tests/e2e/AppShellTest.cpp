// The app itself, launched in this process on the desktop platform, against a
// loopback copy of the service: what a user sees and what the service is asked.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <regex>

#include "platform/NavigationController.h"
#include "platform/gtk/ImageButton.h"
#include "platform/gtk/PageRefreshControl.h"
#include "platform/gtk/WidgetBacked.h"
#include "tests/e2e/E2EHarness.h"
#include "web/PWKWebViewController.h"

namespace pwk::e2e {
namespace {

const std::string kHome =
    page("Home",
         "<h1 id='fennrigo_apptitle'>首页</h1>"
         "<p>version <span id='pellowick_version'>?</span> device <span id='deviceid'></span></p>"
         "<a id='page2' href='/page2/?from=home'>page 2</a>"
         "<a id='newopen' href='pwkcallback://newopen?/page2/?via=newopen'>in place</a>"
         "<a id='getdeviceid' href='pwkcallback://getDeviceID'>id</a>"
         "<a id='getversion' href='pwkcallback://getVersion'>version</a>"
         "<a id='copylink' href='pwkcallback://copyLink?text=%E9%82%80%E8%AF%B7%20PW42'>copy</a>"
         "<script>function GetPhonedvdid(id) {"
         " document.getElementById('deviceid').textContent = id; }</script>");
const std::string kPage2 = page("第二页", "<a id='refresh' href='pwkcallback://refresh'>refresh</a>");

class AppShell : public testing::Test {
 protected:
  void SetUp() override {
    server.serve("/home/", reply(200, kHome, "text/html; charset=utf-8"));
    server.serve("/page2/", reply(200, kPage2, "text/html; charset=utf-8"));
  }

  void launch(std::string network = "online", std::optional<std::string> bundle = std::nullopt,
              std::optional<std::string> origin = std::nullopt) {
    app = std::make_unique<AppRun>(home, AppRun::Options{origin.value_or(server.origin()), network, bundle});
  }

  std::vector<test::ReceivedRequest> requestsFor(const std::string& path) const {
    auto all = server.requests();
    std::vector<test::ReceivedRequest> matching;
    std::copy_if(all.begin(), all.end(), std::back_inserter(matching),
                 [&](const auto& r) { return r.path == path; });
    return matching;
  }
  bool waitForRequests(const std::string& path, std::size_t count) {
    return waitFor([&] { return requestsFor(path).size() >= count; });
  }
  std::string bundleURL() { return app->session().platform().bundle().bundleURL(); }

  void TearDown() override { app.reset(); }

  ScratchHome home;
  test::SoupTestServer server;
  std::unique_ptr<AppRun> app;
};

TEST_F(AppShell, HomeIsAskedForWithTheDeviceAndPromotionIds) {
  std::string bundle = copyOfBundle(home.root() + "/bundle");
  ASSERT_TRUE(g_file_set_contents((bundle + "/sourceid.dat").c_str(), " PROMO-7\n", -1, nullptr));
  launch("online", bundle);
  ASSERT_TRUE(waitForRequests("/home/", 1));
  std::smatch m;
  std::string query = requestsFor("/home/").front().query;
  ASSERT_TRUE(std::regex_match(query, m, std::regex("yjid=([0-9A-F-]{36})&tuiguangid=PROMO-7"))) << query;
  // The title comes from the page once it has loaded.
  EXPECT_TRUE(waitFor([&] { return app->barTitle() == "首页"; }));
  // The root page fills the window under no bar.
  EXPECT_FALSE(app->window().isBarShown());
}

TEST_F(AppShell, OfflineShowsTheWifiPageAndItsRetryLoadsHomeOnceOnline) {
  // The harness's network switch: a file the app watches.
  std::string network = home.root() + "/network";
  ASSERT_TRUE(g_file_set_contents(network.c_str(), "offline", -1, nullptr));
  launch(network);
  ASSERT_TRUE(app->waitForDocument(bundleURL()));
  EXPECT_TRUE(requestsFor("/home/").empty());
  EXPECT_NE(app->js("document.body.innerText"), "");

  // Offline, the retry only brings the wifi page back.
  app->tap("a[href='pwkcallback://refresherrorpage']");
  ASSERT_TRUE(app->waitForDocument(bundleURL()));
  EXPECT_TRUE(requestsFor("/home/").empty());

  ASSERT_TRUE(g_file_set_contents(network.c_str(), "online", -1, nullptr));
  ASSERT_TRUE(waitFor([&] {
    auto& lines = app->log()->lines;
    return std::count(lines.begin(), lines.end(), "The internet is working via WIFI.") > 0;
  }));
  app->tap("a[href='pwkcallback://refresherrorpage']");
  ASSERT_TRUE(waitForRequests("/home/", 1));
  ASSERT_TRUE(app->waitForDocument("/home/?yjid="));
  EXPECT_TRUE(waitFor([&] { return app->barTitle() == "首页"; }));
}

TEST_F(AppShell, ATappedLinkPushesALoadingPageThatTakesItsTitleAndGoesBack) {
  launch();
  ASSERT_TRUE(app->waitForDocument("/home/"));
  app->tap("#page2");
  ASSERT_TRUE(waitFor([&] { return app->window().pageCount() == 2; }));
  ASSERT_TRUE(app->waitForDocument("/page2/?from=home"));
  ASSERT_TRUE(waitFor([&] { return app->barTitle() == "第二页"; }));
  auto loading = std::find(app->titles().begin(), app->titles().end(), "加载中");
  ASSERT_NE(loading, app->titles().end());
  EXPECT_NE(std::find(loading, app->titles().end(), "第二页"), app->titles().end());
  EXPECT_TRUE(app->window().isBarShown());
  // The home page stays where it was, under the new one.
  EXPECT_EQ(requestsFor("/home/").size(), 1u);

  auto back = std::dynamic_pointer_cast<gtk::ImageButton>(app->window().bar().leftView());
  ASSERT_TRUE(back);
  gtk_button_clicked(GTK_BUTTON(back->widget()));
  ASSERT_TRUE(waitFor([&] { return app->window().pageCount() == 1; }));
  EXPECT_NE(app->topWebView()->mainDocumentURL().find("/home/"), std::string::npos);
  ASSERT_TRUE(waitFor([&] { return !app->window().isBarShown(); }));
}

TEST_F(AppShell, NewopenLoadsInPlaceAndRefreshReloadsThatAddress) {
  launch();
  ASSERT_TRUE(app->waitForDocument("/home/"));
  app->tap("#newopen");
  ASSERT_TRUE(app->waitForDocument("/page2/?via=newopen"));
  EXPECT_EQ(app->window().pageCount(), 1u);
  EXPECT_EQ(app->topWebView()->mainDocumentURL(), server.origin() + "/page2/?via=newopen");
  ASSERT_EQ(requestsFor("/page2/").size(), 1u);

  app->tap("#refresh");
  ASSERT_TRUE(waitForRequests("/page2/", 2));
  EXPECT_EQ(requestsFor("/page2/").back().query, "via=newopen");
  EXPECT_EQ(app->window().pageCount(), 1u);
}

// Adds a link to the top page and taps it, as a user would.
void tapNewLink(AppRun& app, const std::string& href) {
  app.js("var a = document.createElement('a'); a.href = '" + href +
         "'; a.textContent = 'x'; document.body.appendChild(a); a.click(); 'ok'");
}

TEST_F(AppShell, OpenInPlaceDoesNotLeaveTheServiceForAnotherHost) {
  launch();
  ASSERT_TRUE(app->waitForDocument("/home/"));
  const std::string port = server.origin().substr(server.origin().rfind(':') + 1);
  const std::string refusal =
      "open in place refused for address \"" + server.origin() + "@127.0.0.2:" + port + "/x\"";
  tapNewLink(*app, "pwkcallback://selfopen?@127.0.0.2:" + port + "/x");
  ASSERT_TRUE(waitFor([&] {
    auto& lines = app->log()->lines;
    return std::find(lines.begin(), lines.end(), refusal) != lines.end();
  }));
  EXPECT_EQ(app->js("document.title"), "Home");
  EXPECT_EQ(app->topWebView()->mainDocumentURL().find(server.origin() + "/home/"), 0u);
  EXPECT_FALSE(webkit_web_view_is_loading(app->topWebView()->engineView()));

  // A frame of another origin inside the service's page reaches the bridge (the
  // engine does not say which frame asks) but cannot send the page away either.
  test::SoupTestServer other;
  other.serve(
      "/frame",
      reply(200, "<script>location.href = 'pwkcallback://selfopen?@127.0.0.2:" + port + "/y';</script>",
            "text/html"));
  app->js("var f = document.createElement('iframe'); f.src = '" + other.origin() +
          "/frame'; document.body.appendChild(f); 'ok'");
  const std::string frameRefusal =
      "open in place refused for address \"" + server.origin() + "@127.0.0.2:" + port + "/y\"";
  ASSERT_TRUE(waitFor([&] {
    auto& lines = app->log()->lines;
    return std::find(lines.begin(), lines.end(), frameRefusal) != lines.end();
  }));
  EXPECT_EQ(app->js("document.title"), "Home");
  EXPECT_EQ(app->window().pageCount(), 1u);
}

struct UnloadableHome {
  const char* name;
  enum Service { Refuses, Silent, HoldsTheBody, Answers, EngineRefusedPort, HttpsOnPlainPort } service;
  const char* deadline;  // seconds; nullptr: the app's own
};

void PrintTo(const UnloadableHome& c, std::ostream* os) { *os << c.name; }

// One app launch a case, each a test of its own: on a busy machine a launch
// alone may take a good part of a test's time.
class AHomePageThatCannotLoad : public AppShell, public testing::WithParamInterface<UnloadableHome> {};

// A home page that cannot load, whatever the reason, leaves the local error
// page with its retry, whole, in the window, never a blank one.
TEST_P(AHomePageThatCannotLoad, ShowsTheErrorPage) {
  const auto& c = GetParam();
  ScopedSetting deadline(kLoadDeadlineSetting, c.deadline);
  std::string origin = server.origin();
  Reply home = reply(200, kHome, "text/html; charset=utf-8");
  switch (c.service) {
    case UnloadableHome::Refuses:
      origin = "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort());
      break;
    case UnloadableHome::Silent:
      home.never = true;
      break;
    case UnloadableHome::HoldsTheBody:
      home.held = true;
      break;
    case UnloadableHome::Answers:
      break;
    case UnloadableHome::EngineRefusedPort:
      origin = "http://127.0.0.1:1";
      break;
    case UnloadableHome::HttpsOnPlainPort:
      origin = "https" + origin.substr(4);
      break;
  }
  server.serve("/home/", home);
  const gint64 start = g_get_monotonic_time();
  launch("online", std::nullopt, origin);
  ASSERT_TRUE(app->waitForDocument(bundleURL()));
  std::printf("%s: the error page after %.1f s\n", c.name, (g_get_monotonic_time() - start) / 1e6);
  std::fflush(stdout);
  const std::string shown = app->js("document.documentElement.outerHTML");
  EXPECT_NE(shown.find("refresherrorpage"), std::string::npos);
  // The wifi page has the same retry; the error page is the one with its image.
  EXPECT_NE(shown.find("error.svg"), std::string::npos) << shown;
  EXPECT_EQ(app->js("String(document.images[0].naturalWidth > 0)"), "true") << "the image is in";
}

INSTANTIATE_TEST_SUITE_P(
    Table, AHomePageThatCannotLoad,
    testing::Values(UnloadableHome{"refused", UnloadableHome::Refuses, nullptr},
                    UnloadableHome{"never_answers", UnloadableHome::Silent, "2"},
                    UnloadableHome{"holds_the_body", UnloadableHome::HoldsTheBody, "2"},
                    UnloadableHome{"a_port_the_engine_refuses", UnloadableHome::EngineRefusedPort, nullptr},
                    // The engine gives the handshake up by itself after ten
                    // seconds (the engine's tests see to that); the app's own
                    // deadline, shortened, keeps the case within reach of a
                    // busy machine.
                    UnloadableHome{"https_on_a_plain_HTTP_port", UnloadableHome::HttpsOnPlainPort, "2"},
                    // The deadline cuts the home page, never the local page
                    // shown for it.
                    UnloadableHome{"a_deadline_no_page_can_meet", UnloadableHome::Answers, "1e-9"}),
    [](const auto& info) { return std::string(info.param.name); });

// A pushed page whose service never answers, or sends its headers and holds
// the body, shows the error page under its bar, and its back button still
// takes the person home.
TEST_F(AppShell, APushedPageThatNeverLoadsShowsTheErrorPageAndGoesBack) {
  ScopedSetting deadline(kLoadDeadlineSetting, "2");
  launch();
  ASSERT_TRUE(app->waitForDocument("/home/"));
  for (bool holdsBody : {false, true}) {
    SCOPED_TRACE(holdsBody ? "holds the body" : "never answers");
    Reply stalled = reply(200, kPage2, "text/html; charset=utf-8");
    stalled.never = !holdsBody;
    stalled.held = holdsBody;
    server.serve("/page2/", stalled);
    app->tap("#page2");
    ASSERT_TRUE(waitFor([&] { return app->window().pageCount() == 2; }));
    ASSERT_TRUE(app->waitForDocument(bundleURL()));
    EXPECT_NE(app->js("document.documentElement.outerHTML").find("error.svg"), std::string::npos);
    EXPECT_TRUE(waitFor([&] { return app->barTitle() == "页面加载失败"; })) << app->barTitle();

    auto back = std::dynamic_pointer_cast<gtk::ImageButton>(app->window().bar().leftView());
    ASSERT_TRUE(back);
    gtk_button_clicked(GTK_BUTTON(back->widget()));
    ASSERT_TRUE(waitFor([&] { return app->window().pageCount() == 1; }));
    ASSERT_TRUE(app->waitForDocument("/home/"));
  }
}

// A test that went wrong may leave a screen with no page on top: acting on
// the page then fails that test alone, and the program goes on to the next.
TEST_F(AppShell, ActingOnAPageThatIsNotOnTopFailsTheTestNotTheProgram) {
  launch();
  ASSERT_TRUE(app->waitForDocument("/home/"));
  auto screen = std::make_shared<ViewController>();
  screen->setView(app->session().platform().ui().makeView({0, 0, 375, 667}));
  app->rootPage()->navigationController()->pushViewController(screen, false);
  ASSERT_EQ(app->window().topPage(), screen->view());
  ASSERT_EQ(app->topWebView(), nullptr);
  EXPECT_NONFATAL_FAILURE(app->tap("#page2"), "no page on top");
  EXPECT_NONFATAL_FAILURE(app->js("document.title"), "no page on top");
}

TEST_F(AppShell, TheDeviceIdAndVersionAreAnsweredInThePage) {
  EngineCalls calls;
  launch();
  ASSERT_TRUE(app->waitForDocument("/home/"));
  ASSERT_TRUE(waitFor([&] { return app->barTitle() == "首页"; }));
  std::string query = requestsFor("/home/").front().query;
  std::string deviceId = query.substr(query.find('=') + 1);
  app->tap("#getdeviceid");
  ASSERT_TRUE(
      waitFor([&] { return app->js("document.getElementById('deviceid').textContent") == deviceId; }));
  app->tap("#getversion");
  ASSERT_TRUE(
      waitFor([&] { return app->js("document.getElementById('pellowick_version').textContent") == "1.3"; }));

  // The answers are scripts whose results nobody reads: the engine is not
  // asked to send them back. The title is read from the page's result.
  auto asked = [&](const std::string& part) -> std::optional<bool> {
    for (const auto& c : calls.calls) {
      if (c.what.rfind("script ", 0) == 0 && c.what.find(part) != std::string::npos) return c.wantsResult;
    }
    return std::nullopt;
  };
  EXPECT_EQ(asked("GetPhonedvdid(\"" + deviceId + "\")"), false);
  EXPECT_EQ(asked("document.getElementById('pellowick_version').innerHTML=1.3"), false);
  EXPECT_EQ(asked("document.getElementById('fennrigo_apptitle').innerHTML"), true);
}

// A page may tap its next bridge link from the answer to the last one. The
// engine keeps a navigation it had not yet decided on when the page started
// another, and a timer with it, for as long as the page lives.
TEST_F(AppShell, ABridgeLinkTappedFromTheLastAnswerLeavesNoNavigationBehind) {
  constexpr int kAnswers = 30;
  server.serve("/home/", reply(200,
                               page("Home",
                                    "<a id='getdeviceid' href='pwkcallback://getDeviceID'>id</a>"
                                    "<script>var answers = 0;"
                                    "function GetPhonedvdid(id) {"
                                    " if (++answers < " +
                                        std::to_string(kAnswers) +
                                        ") document.getElementById('getdeviceid').click(); }</script>"),
                               "text/html; charset=utf-8"));
  launch();
  ASSERT_TRUE(app->waitForDocument("/home/"));
  // The page in place and its title read.
  ASSERT_TRUE(waitFor([&] { return app->barTitle() == "Home"; }));
  const std::size_t before = mainContextSources();
  app->tap("#getdeviceid");
  ASSERT_TRUE(waitFor([&] { return app->js("String(answers)") == std::to_string(kAnswers); }));
  EXPECT_LT(mainContextSources(), before + kAnswers / 2);
}

TEST_F(AppShell, CopyLinkPutsTheTextOnTheClipboardThenAlerts) {
  launch();
  ASSERT_TRUE(app->waitForDocument("/home/"));
  app->tap("#copylink");
  auto& alerts = app->session().platform().alerts();
  ASSERT_TRUE(waitFor([&] { return alerts.openPlainAlerts().size() == 1; }));
  EXPECT_EQ(app->session().process().platform().pasteboard->string(), "邀请 PW42");
  GtkWidget* alert = alerts.openPlainAlerts().front();
  gchar* text = nullptr;
  g_object_get(alert, "text", &text, nullptr);
  gtk::GCharPtr owned(text);
  EXPECT_STREQ(text, "文字已复制到剪切板！");
  GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(alert), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(button);
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(button)), "确定");
  gtk_button_clicked(GTK_BUTTON(button));
  EXPECT_TRUE(waitFor([&] { return alerts.openPlainAlerts().empty(); }));
}

TEST_F(AppShell, APageFromAnotherOriginCannotUseTheBridge) {
  test::SoupTestServer other;
  other.serve("/", reply(200,
                         page("外站",
                              "<span id='deviceid'></span>"
                              "<a id='copy' href='pwkcallback://copyLink?text=stolen'>copy</a>"
                              "<a id='id' href='pwkcallback://getDeviceID'>id</a>"
                              "<script>function GetPhonedvdid(id) {"
                              " document.getElementById('deviceid').textContent = id; }</script>"),
                         "text/html; charset=utf-8"));
  launch();
  ASSERT_TRUE(app->waitForDocument("/home/"));
  // The clipboard is the display's, shared with tests running beside this one:
  // only the refused command's own text is looked for there.
  auto& pasteboard = *app->session().process().platform().pasteboard;

  // A tapped link to another site opens it in a pushed page, as any link.
  tapNewLink(*app, other.origin() + "/");
  ASSERT_TRUE(waitFor([&] { return app->window().pageCount() == 2; }));
  ASSERT_TRUE(app->waitForDocument(other.origin()));
  app->tap("#copy");
  app->tap("#id");
  auto refusals = [&] {
    auto& lines = app->log()->lines;
    return std::count_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.rfind("bridge refused for page ", 0) == 0; });
  };
  ASSERT_TRUE(waitFor([&] { return refusals() == 2; }));
  EXPECT_NE(pasteboard.string(), "stolen");
  EXPECT_EQ(app->js("document.getElementById('deviceid').textContent"), "");
  EXPECT_TRUE(app->session().platform().alerts().openPlainAlerts().empty());
  EXPECT_EQ(app->window().pageCount(), 2u) << "a refused bridge link pushes nothing";
}

// A page of another origin that gives itself a 60 KB address and asks for the
// bridge 2,000 times: every call is accounted for in the log (a line, or a
// count of repeats), and the log grows by a little, not by 2,000 addresses.
TEST_F(AppShell, ABridgeAskedAgainAndAgainByAnotherOriginFillsNoLog) {
  test::SoupTestServer other;
  other.serve("/", reply(200, page("外站", "<a id='id' href='pwkcallback://getDeviceID'>id</a>"),
                         "text/html; charset=utf-8"));
  launch();
  ASSERT_TRUE(app->waitForDocument("/home/"));
  const std::string longAddress = other.origin() + "/?" + std::string(61440, 'a');
  tapNewLink(*app, longAddress);
  ASSERT_TRUE(waitFor([&] { return app->window().pageCount() == 2; }));
  ASSERT_TRUE(app->waitForDocument(longAddress));

  auto& lines = app->log()->lines;
  const std::size_t before = lines.size();
  // Each refusal line stands for one call, or for as many as the count it ends with.
  const std::regex counted(", ([0-9]+) more times? in [0-9.]+ s$");
  auto refusedCalls = [&] {
    std::size_t calls = 0;
    for (std::size_t i = before; i < lines.size(); ++i) {
      if (lines[i].rfind("bridge refused for page ", 0) != 0) continue;
      std::smatch m;
      calls += std::regex_search(lines[i], m, counted) ? std::stoul(m[1]) : 1;
    }
    return calls;
  };
  constexpr std::size_t kCalls = 2000;
  // A batch of clicks a script turn; the engine asks the app about each.
  for (std::size_t sent = 0; sent < kCalls; sent += 50)
    app->js("for (let i = 0; i < 50; ++i) document.getElementById('id').click(); 'ok'");
  ASSERT_TRUE(waitFor([&] { return refusedCalls() >= kCalls; })) << refusedCalls() << " calls seen";
  EXPECT_EQ(refusedCalls(), kCalls);

  std::size_t grown = 0;
  for (std::size_t i = before; i < lines.size(); ++i) grown += lines[i].size() + 1;
  std::printf("log growth for %zu refused calls from a page with a 60 KB address: %zu bytes in %zu lines\n",
              kCalls, grown, lines.size() - before);
  EXPECT_LT(grown, 1024u * 1024u);
  EXPECT_EQ(app->js("document.title"), "外站");
}

std::size_t requestCount(const test::SoupTestServer& server, const std::string& path) {
  auto all = server.requests();
  return std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.path == path; });
}

// A third-party page (opened by a tapped link, as any link) starts a load of a
// service address that the service never answers, then asks for the device id
// with a second form. The page shown is still the third party's: refused.
class PendingServiceLoad : public AppShell, public testing::WithParamInterface<const char*> {};

TEST_P(PendingServiceLoad, DoesNotLendTheServicesBridgeToTheThirdPartyPage) {
  const std::string target = GetParam();
  Reply hold;
  hold.never = true;
  server.serve("/held/", hold);
  test::SoupTestServer other;
  other.serve("/", reply(200,
                         page("外站",
                              "<span id='deviceid'></span>"
                              "<form target='" +
                                  target + "' action='" + server.origin() +
                                  "/held/'>"
                                  "<input name='q' value='1'><input type='submit' id='slow'></form>"
                                  "<form target='" +
                                  target +
                                  "' action='pwkcallback://getDeviceID'>"
                                  "<input type='submit' id='bridge'></form>"
                                  "<script>function GetPhonedvdid(id) {"
                                  " document.getElementById('deviceid').textContent = id; }</script>"),
                         "text/html; charset=utf-8"));
  launch();
  ASSERT_TRUE(app->waitForDocument("/home/"));
  tapNewLink(*app, other.origin() + "/");
  ASSERT_TRUE(waitFor([&] { return app->window().pageCount() == 2; }));
  ASSERT_TRUE(app->waitForDocument(other.origin()));

  app->tap("#slow");
  if (target == "_self") {
    ASSERT_TRUE(waitForRequests("/held/", 1));
  } else {
    // A new window is never opened, nor loaded under the page that asked.
    EXPECT_EQ(app->js("document.title"), "外站");
    waitFor([] { return false; }, 0.5);
    EXPECT_EQ(requestsFor("/held/").size(), 0u);
  }
  app->tap("#bridge");
  const std::string refusal = "bridge refused for page \"" + other.origin() + "/\"";
  ASSERT_TRUE(waitFor([&] {
    auto& lines = app->log()->lines;
    return std::find(lines.begin(), lines.end(), refusal) != lines.end();
  }));
  EXPECT_EQ(app->js("document.getElementById('deviceid').textContent"), "");
  EXPECT_EQ(app->js("document.title"), "外站");
  EXPECT_EQ(app->window().pageCount(), 2u);
}

// The service's page keeps its bridge after asking for a load elsewhere that
// never answers: in a new window (which opens nothing) or in its own place
// (pending until the other server answers).
TEST_P(PendingServiceLoad, LeavesTheServicePageItsBridge) {
  Reply hold;
  hold.never = true;
  test::SoupTestServer other;
  other.serve("/held/", hold);
  launch();
  ASSERT_TRUE(app->waitForDocument("/home/"));
  std::string query = requestsFor("/home/").front().query;
  std::string deviceId = query.substr(query.find('=') + 1);
  app->js("var f = document.createElement('form'); f.target = '" + std::string(GetParam()) +
          "'; f.action = '" + other.origin() + "/held/'; document.body.appendChild(f); f.submit(); 'ok'");
  if (std::string(GetParam()) == "_self") {
    ASSERT_TRUE(waitFor([&] { return requestCount(other, "/held/") == 1; }));
  } else {
    EXPECT_EQ(app->js("document.title"), "Home");
  }
  app->tap("#getdeviceid");
  ASSERT_TRUE(
      waitFor([&] { return app->js("document.getElementById('deviceid').textContent") == deviceId; }));
}

INSTANTIATE_TEST_SUITE_P(Forms, PendingServiceLoad, testing::Values("_blank", "_self"),
                         [](const auto& info) { return std::string(info.param + 1); });

TEST_F(AppShell, SendMessageSaysTheDesktopCannotText) {
  launch();
  ASSERT_TRUE(app->waitForDocument("/home/"));
  tapNewLink(*app, "pwkcallback://sendMessage?text=%E4%BD%A0%E5%A5%BD");
  auto& alerts = app->session().platform().alerts();
  ASSERT_TRUE(waitFor([&] { return alerts.openPlainAlerts().size() == 1; }));
  GtkWidget* alert = alerts.openPlainAlerts().front();
  gchar* title = nullptr;
  gchar* text = nullptr;
  g_object_get(alert, "text", &title, "secondary-text", &text, nullptr);
  gtk::GCharPtr ownedTitle(title), ownedText(text);
  EXPECT_STREQ(title, "友情提示");
  EXPECT_STREQ(text, "您的设备不支持发送短信");
  GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(alert), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(button);
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(button)), "知道啦");
}

struct UpdateCase {
  const char* name;
  const char* minversion;
  bool forced;
};

class AppUpdate : public AppShell, public testing::WithParamInterface<UpdateCase> {};

TEST_P(AppUpdate, AServedManifestShowsTheDialog) {
  const auto& c = GetParam();
  server.serve(
      "/update/update.json",
      reply(200,
            std::string("{\"version\":\"9.9\",\"minversion\":\"") + c.minversion +
                "\",\"url\":\"http://127.0.0.1:1/download/\",\"title\":\"新版本\",\"text\":\"快来升级\"}",
            "application/json"));
  launch();
  auto& alerts = app->session().platform().alerts();
  ASSERT_TRUE(waitFor([&] { return alerts.openUpdateDialogs().size() == 1; }));
  auto dialog = alerts.openUpdateDialogs().front();
  EXPECT_EQ(dialog->texts().title, "新版本");
  EXPECT_EQ(dialog->texts().message, "快来升级");
  EXPECT_EQ(dialog->texts().otherTitle, "立即升级");
  EXPECT_EQ(dialog->texts().cancelTitle, "下次再说");
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(dialog->window())));
  EXPECT_EQ(dialog->isCancelShown(), !c.forced);

  // Closing it as a window does not end it.
  GdkEvent* close = gdk_event_new(GDK_DELETE);
  close->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(dialog->window()))));
  gtk_main_do_event(close);
  gdk_event_free(close);
  gtk_button_clicked(dialog->cancelButton());
  waitFor([] { return false; }, 0.3);
  if (c.forced) {
    ASSERT_EQ(alerts.openUpdateDialogs().size(), 1u);
    gtk_button_clicked(dialog->otherButton());
  }
  ASSERT_TRUE(waitFor([&] { return alerts.openUpdateDialogs().empty(); }));
  auto& lines = app->log()->lines;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "用户取消升级"), c.forced ? 0 : 1);
}

void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Table, AppUpdate,
                         testing::Values(UpdateCase{"optional", "1.0", false},
                                         UpdateCase{"forced", "9.0", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppShell, BecomingActiveFollowsTheWindowNotItsFocus) {
  // Each activation checks for an update: the checks count the activations.
  server.serve("/update/update.json", reply(200, "{}", "application/json"));
  launch();
  ASSERT_TRUE(waitForRequests("/update/update.json", 1));
  ASSERT_TRUE(app->waitForDocument("/home/"));
  // A dialog of the app's own takes the focus and gives it back: no activation.
  app->tap("#copylink");
  auto& alerts = app->session().platform().alerts();
  ASSERT_TRUE(waitFor([&] { return alerts.openPlainAlerts().size() == 1; }));
  gtk_widget_destroy(alerts.openPlainAlerts().front());
  waitFor([] { return false; }, 0.5);
  EXPECT_EQ(requestsFor("/update/update.json").size(), 1u);

  // Hidden and shown again before the app has heard of the hiding, the
  // window would never have left: the background is waited for.
  gtk_widget_hide(GTK_WIDGET(app->window().window()));
  ASSERT_TRUE(waitFor([&] { return !app->session().isActive(); })) << "hidden, the app stays active";
  app->window().showWindow();
  ASSERT_TRUE(waitForRequests("/update/update.json", 2));
}

TEST_F(AppShell, TheReloadKeyRefreshesThePageAndDatesTheRefreshControl) {
  launch();
  ASSERT_TRUE(app->waitForDocument("/home/"));
  auto view = app->topWebView();
  auto control = view->refreshControl();
  ASSERT_TRUE(control);
  // Dated once the first load has finished.
  ASSERT_TRUE(waitFor([&] { return control->title().rfind("最后更新: ", 0) == 0; })) << control->title();

  GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
  key->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(view->engineView()))));
  key->key.keyval = GDK_KEY_F5;
  key->key.time = GDK_CURRENT_TIME;
  gdk_event_set_device(key, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_widget_event(GTK_WIDGET(view->engineView()), key);
  gdk_event_free(key);
  EXPECT_TRUE(control->isRefreshing());
  EXPECT_TRUE(control->isBandShown());
  ASSERT_TRUE(waitForRequests("/home/", 2));
  ASSERT_TRUE(waitFor([&] { return !control->isRefreshing(); }));
  EXPECT_EQ(control->shownTitle().rfind("最后更新: ", 0), 0u);
}

// The band that the reload key pulls down starts where the page starts to be
// seen: under the strip at the top of the home page, as under the bar on a
// pushed page.
TEST_F(AppShell, TheRefreshBandLiesBelowTheTopStripAsBelowTheBar) {
  launch();
  GtkWidget* window = GTK_WIDGET(app->window().window());
  auto topIn = [&](GtkWidget* widget, int y) {
    int x = 0, top = -1;
    gtk_widget_translate_coordinates(widget, window, 0, y, &x, &top);
    return top;
  };
  auto bottomOf = [&](GtkWidget* widget) { return topIn(widget, gtk_widget_get_allocated_height(widget)); };
  // Pulls the band with the reload key and waits until it has come down to
  // meet what lies above the page.
  auto bandMeets = [&](const std::function<int()> edge) {
    auto view = app->topWebView();
    pressKey(GTK_WIDGET(view->engineView()), GDK_KEY_F5);
    auto band = view->refreshControl();
    int bandTop = -1;
    bool met = waitFor([&] {
      bandTop = topIn(band->widget(), 0);
      return band->isBandShown() && gtk_revealer_get_child_revealed(GTK_REVEALER(band->widget())) &&
             bandTop == edge();
    });
    EXPECT_TRUE(met) << "the band's top at " << bandTop << ", what lies above the page ends at " << edge();
  };

  ASSERT_TRUE(app->waitForDocument("/home/"));
  GtkWidget* strip = gtk::widgetOf(*app->rootPage()->topCover());
  ASSERT_TRUE(strip);
  ASSERT_EQ(gtk_widget_get_allocated_height(strip), 20);
  bandMeets([&] { return bottomOf(strip); });

  app->tap("#page2");
  ASSERT_TRUE(app->waitForDocument("/page2/?from=home"));
  ASSERT_TRUE(waitFor([&] { return app->window().isBarShown() && !app->window().isSliding(); }));
  bandMeets([&] { return bottomOf(app->window().bar().widget()); });
}

}  // namespace
}  // namespace pwk::e2e
