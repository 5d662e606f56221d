// Offer walls and interstitials in the app itself, from the site's page of
// walls served on loopback: a tapped link shows the network's stand-in wall,
// a person closes it, and the bar ends the way the network's close leaves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>

#include "tests/e2e/E2EHarness.h"
#include "web/PWKWebViewController.h"

namespace pwk::e2e {
namespace {

std::string sitePage(const std::string& path) {
  std::ifstream in(std::string(PWK_SITE_DIR) + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class OfferWalls : public testing::Test {
 public:
  void SetUp() override {
    // The page of walls is the home page and every pushed page, so that each
    // can ask for walls.
    std::string walls = sitePage("/walls/index.html");
    ASSERT_FALSE(walls.empty());
    for (const char* path : {"/home/", "/page2/"})
      server.serve(path, reply(200, walls, "text/html; charset=utf-8"));
    app = std::make_unique<AppRun>(home, AppRun::Options{server.origin(), "online", std::nullopt});
    ASSERT_TRUE(app->waitForDocument("/home/"));
  }
  void TearDown() override { app.reset(); }

  GtkWidget* window() { return GTK_WIDGET(app->window().window()); }
  void pushPage() {
    app->tap("#link-page2");
    ASSERT_TRUE(waitFor([&] { return app->window().pageCount() == 2; }));
    ASSERT_TRUE(app->waitForDocument("/page2/"));
  }
  // The one stand-in on show, once it has drawn its close control.
  WebKitWebView* waitForStandIn() {
    WebKitWebView* shown = nullptr;
    waitFor([&] {
      auto standIns = shownStandIns(window());
      shown = standIns.size() == 1 ? standIns[0] : nullptr;
      return shown != nullptr;
    });
    return shown;
  }
  // A condition that holds now and still holds a moment later, once every
  // transition and delayed report has run.
  bool settlesOn(const std::function<bool()>& condition) {
    return waitFor(condition) && (waitFor([] { return false; }, 1.0), condition());
  }
  bool barEndsShown(bool shown) {
    return settlesOn([&] { return app->window().isBarShown() == shown; });
  }
  // How many times the app has logged this line.
  std::ptrdiff_t logged(const std::string& line) {
    auto log = app->log();
    std::lock_guard lock(log->mutex);
    return std::count(log->lines.begin(), log->lines.end(), line);
  }

  ScratchHome home;
  test::SoupTestServer server;
  std::unique_ptr<AppRun> app;
};

struct Presentation {
  const char* kind;
  const char* key;
  const char* loadedLine;  // shown only after a load, answered with this log line
  bool rootBarShown;       // how the bar ends on the root page
  bool pushedBarShown;
};

void PrintTo(const Presentation& p, std::ostream* os) { *os << p.kind; }

class WallPresentation : public OfferWalls, public testing::WithParamInterface<Presentation> {};

// Root page: the dispatcher hides the bar; a wall whose close makes the page
// come on screen again leaves the page's own rule (hidden). A pushed page
// gets its bar and back button back.
TEST_P(WallPresentation, AppearsClosesAndLeavesTheBarAsTheNetworkDoes) {
  const auto& p = GetParam();
  for (bool pushed : {false, true}) {
    SCOPED_TRACE(pushed ? "pushed page" : "root page");
    if (pushed) pushPage();
    const std::size_t pages = app->window().pageCount();
    if (p.loadedLine) {
      const auto answered = logged(p.loadedLine);
      app->tap(std::string("#load-") + p.key);
      ASSERT_TRUE(waitFor([&] { return logged(p.loadedLine) > answered; })) << "the load is answered";
    }
    app->tap(std::string("#show-") + p.key);
    WebKitWebView* wall = waitForStandIn();
    ASSERT_TRUE(wall) << "the wall appears";
    EXPECT_FALSE(app->window().isBarShown());
    EXPECT_NE(evaluateIn(wall, "document.body.textContent").find("u42"), std::string::npos)
        << "it names the user id the page gave";

    // The person closes it: Escape on the root page, its close button on the pushed one.
    if (pushed) {
      // The wall may be gone before the script's answer: the close itself is what counts.
      evaluateIn(wall, "document.querySelector('a[data-key=\"Escape\"]').click(), ''");
    } else {
      pressKey(GTK_WIDGET(wall), GDK_KEY_Escape);
    }
    ASSERT_TRUE(waitFor([&] { return shownStandIns(window()).empty(); })) << "its close control closes it";
    EXPECT_TRUE(settlesOn([&] { return app->window().pageCount() == pages; }));
    EXPECT_TRUE(barEndsShown(pushed ? p.pushedBarShown : p.rootBarShown));
    if (pushed && p.pushedBarShown) {
      EXPECT_TRUE(app->window().bar().leftView()) << "with its back button";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WallPresentation,
    testing::Values(Presentation{"PresentedByTheClient_Domob", "duomob", nullptr, false, true},
                    Presentation{"PushedHostScreen_Waps", "waps", nullptr, false, true},
                    Presentation{"ModalByThePage_Yijifen", "yijifen", nullptr, false, true},
                    // Laid on the page's view: the page never goes, and PunchBox shows the bar.
                    Presentation{"OnThePagesView_PunchBox", "cocounion", "pb successfully!", true, true},
                    // By itself: no GuoMob report is answered, but the page under
                    // the wall comes on screen again when it goes.
                    Presentation{"ByItself_GuoMob", "guomob", nullptr, false, true}),
    [](const auto& info) { return std::string(info.param.kind); });

TEST_F(OfferWalls, YouMiAndPunchBoxWriteTheirLogLines) {
  app->tap("#show-youmi");
  WebKitWebView* wall = waitForStandIn();
  ASSERT_TRUE(wall);
  EXPECT_TRUE(waitFor([&] { return logged("有米积分墙已显示") == 1; }));
  EXPECT_EQ(logged("有米积分墙已退出"), 0);
  pressKey(GTK_WIDGET(wall), GDK_KEY_Escape);
  EXPECT_TRUE(waitFor([&] { return logged("有米积分墙已退出") == 1; }));
  // The dismissal showed the bar; the root page, on screen again, hides it.
  EXPECT_TRUE(barEndsShown(false)) << "the root page's own rule applies once it is back";

  app->tap("#load-cocounion");
  EXPECT_TRUE(waitFor([&] { return logged("pb successfully!") >= 1; }))
      << "its reward query and load are answered";
  app->tap("#show-cocounion");
  wall = waitForStandIn();
  ASSERT_TRUE(wall);
  pressKey(GTK_WIDGET(wall), GDK_KEY_Escape);
  ASSERT_TRUE(waitFor([&] { return shownStandIns(window()).empty(); }));
  EXPECT_EQ(logged("打开积分墙失败"), 0);
}

// The page's sign-in hook runs before the interstitial is on screen: WebKit
// gets the page's "qiandaozb()" before the interstitial's page load, though
// both are asked while the engine waits for the decision on the tapped link.
TEST_F(OfferWalls, QiandaozbRunsInThePageBeforeTheInterstitialShows) {
  auto pageEngine = app->topWebView()->engineView();
  EngineCalls calls;
  app->tap("#showint-yijifen");
  WebKitWebView* interstitial = waitForStandIn();
  ASSERT_TRUE(interstitial);
  EXPECT_EQ(app->js("document.getElementById('qiandao').textContent"), "1");
  auto at = [&](WebKitWebView* view, const std::string& what) {
    const auto& c = calls.calls;
    return std::find_if(c.begin(), c.end(),
                        [&](const EngineCall& e) { return e.view == view && e.what == what; }) -
           c.begin();
  };
  const auto hook = at(pageEngine, "script qiandaozb()"), shown = at(interstitial, "load");
  ASSERT_LT(hook, static_cast<std::ptrdiff_t>(calls.calls.size())) << "the hook reached the page";
  ASSERT_LT(shown, static_cast<std::ptrdiff_t>(calls.calls.size())) << "the interstitial's page was loaded";
  EXPECT_LT(hook, shown);

  pressKey(GTK_WIDGET(interstitial), GDK_KEY_Escape);
  ASSERT_TRUE(waitFor([&] { return shownStandIns(window()).empty(); })) << "its close control closes it";

  // The Limei ad: prepared, then shown once its request has made it ready.
  app->tap("#preload-limei");
  ASSERT_TRUE(waitFor([&] {
    auto ad = app->rootPage()->vcLimeiInterstitial();
    return ad && ad->isAdReady();
  })) << "the Limei ad never became ready";
  app->tap("#showint-limei");
  WebKitWebView* ad = waitForStandIn();
  ASSERT_TRUE(ad);
  EXPECT_EQ(app->js("document.getElementById('qiandao').textContent"), "2");
  pressKey(GTK_WIDGET(ad), GDK_KEY_Escape);
  ASSERT_TRUE(waitFor([&] { return shownStandIns(window()).empty(); }));
}

// The page prepares a wall again under the one on screen, as its timers and
// reloads do: the one on screen still closes with Escape, and the page is seen
// again. `prepared` reads the page's reference to what it prepares.
void closesWithEscapeWhenPreparedAgain(OfferWalls& t, const std::string& key, const std::string& show,
                                       const std::string& load,
                                       const std::function<const void*(PWKWebViewController&)>& prepared) {
  auto& app = *t.app;
  app.tap(show + key);
  WebKitWebView* wall = t.waitForStandIn();
  ASSERT_TRUE(wall) << "the wall appears";
  const void* shown = prepared(*t.app->rootPage());
  ASSERT_TRUE(shown);

  app.tap(load + key);
  ASSERT_TRUE(waitFor([&] { return prepared(*t.app->rootPage()) != shown; })) << "the page prepared it again";
  ASSERT_EQ(shownStandIns(t.window()), std::vector<WebKitWebView*>{wall}) << "still on screen";

  pressKey(GTK_WIDGET(wall), GDK_KEY_Escape);
  EXPECT_TRUE(waitFor([&] { return shownStandIns(t.window()).empty(); })) << "Escape closed it";
  EXPECT_EQ(app.window().modalCount(), 0u);
  // Nothing else drawn over it: not even a page of the engine's own.
  EXPECT_TRUE(waitFor([&] {
    return drawnEngines(t.window()) == std::vector<WebKitWebView*>{app.topWebView()->engineView()};
  })) << "the page is seen again, alone";
  EXPECT_TRUE(app.waitForDocument("/home/")) << "still itself";
}

TEST_F(OfferWalls, DomobPreparedAgainWhileShownStillClosesWithEscape) {
  closesWithEscapeWhenPreparedAgain(
      *this, "duomob", "#show-", "#load-",
      [](PWKWebViewController& p) -> const void* { return p.vcDuomob().get(); });
}

TEST_F(OfferWalls, LimeiInterstitialPreloadedAgainWhileShownStillClosesWithEscape) {
  // The ad is shown only once its request has made it ready.
  app->tap("#preload-limei");
  ASSERT_TRUE(waitFor([&] {
    auto ad = app->rootPage()->vcLimeiInterstitial();
    return ad && ad->isAdReady();
  }));
  closesWithEscapeWhenPreparedAgain(
      *this, "limei", "#showint-", "#preload-",
      [](PWKWebViewController& p) -> const void* { return p.vcLimeiInterstitial().get(); });
}

// A person presses Escape into the window, not into a widget: every wall and
// interstitial takes the keyboard as it appears, the Limei wall too, whose ad
// is drawn only once its request has made it ready, after its screen came.
TEST_F(OfferWalls, EveryWallTakesTheKeyboardAsItAppears) {
  struct Step {
    const char* show;
    const char* loadFirst;
  } steps[] = {
      {"#show-duomob", nullptr}, {"#show-youmi", nullptr},      {"#show-dianru", nullptr},
      {"#show-waps", nullptr},   {"#show-yijifen", nullptr},    {"#show-miidi", nullptr},
      {"#show-limei", nullptr},  {"#show-guomob", nullptr},     {"#show-baidu", nullptr},
      {"#show-winads", nullptr}, {"#show-adwo", "#load-adwo"},  {"#show-cocounion", "#load-cocounion"},
      {"#show-dianle", nullptr}, {"#showint-yijifen", nullptr}, {"#showint-limei", "#preload-limei"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.show);
    if (step.loadFirst) app->tap(step.loadFirst);
    if (std::string(step.show) == "#showint-limei") {
      ASSERT_TRUE(waitFor([&] {
        auto ad = app->rootPage()->vcLimeiInterstitial();
        return ad && ad->isAdReady();
      }));
    }
    app->tap(step.show);
    WebKitWebView* wall = waitForStandIn();
    ASSERT_TRUE(wall) << "it appears";
    EXPECT_EQ(gtk_window_get_focus(app->window().window()), GTK_WIDGET(wall)) << "with the keyboard";
    pressKey(window(), GDK_KEY_Escape);
    ASSERT_TRUE(waitFor([&] { return shownStandIns(window()).empty(); }))
        << "Escape into the window closed it";
    ASSERT_TRUE(waitFor([&] { return app->window().pageCount() == 1 && app->window().modalCount() == 0; }));
  }
}

}  // namespace
}  // namespace pwk::e2e
