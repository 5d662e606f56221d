// Walls and interstitials that share the window, in the app itself, driven as
// a person drives it: Escape pressed into the window (not into a widget), or
// the pointer clicked on the Close control that is seen. Either alone must
// bring the page back, whatever meets on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/Process.h"
#include "offerwalls/PWKLimeiViewController.h"
#include "standins/OfferWallStandIns.h"
#include "tests/e2e/E2EHarness.h"
#include "web/PWKWebViewController.h"

namespace pwk::e2e {
namespace {

std::string wallsPage() {
  std::ifstream in(std::string(PWK_SITE_DIR) + "/walls/index.html");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every wall, then both interstitials, as the site's page lists them.
const char* const kWalls[] = {"duomob", "youmi", "dianru", "waps", "yijifen",   "miidi", "limei",
                              "guomob", "baidu", "winads", "adwo", "cocounion", "dianle"};

class ScreensThatMeet : public testing::Test {
 public:
  void SetUp() override {
    const std::string walls = wallsPage();
    ASSERT_FALSE(walls.empty());
    server.serve("/home/", reply(200, walls, "text/html; charset=utf-8"));
    app = std::make_unique<AppRun>(home, AppRun::Options{server.origin(), "online", std::nullopt});
    ASSERT_TRUE(app->waitForDocument("/home/"));
    // Clear of where other tests' windows and dialogs open on a shared
    // display, so that the pointer lands on this window alone.
    gtk_window_move(app->window().window(), 860, 40);
    ASSERT_TRUE(waitFor([&] {
      int x = 0, y = 0;
      gdk_window_get_origin(gtk_widget_get_window(window()), &x, &y);
      return x == 860 && y == 40;
    }));
  }
  void TearDown() override { app.reset(); }

  GtkWidget* window() { return GTK_WIDGET(app->window().window()); }

  // Taps the load (or preload) links and waits for what the shows need:
  // PunchBox's load answered, the Limei ads ready.
  void load(const std::vector<std::string>& walls, const std::vector<std::string>& interstitials) {
    const auto answered = logged("pb successfully!");
    for (const auto& key : walls) app->tap("#load-" + key);
    for (const auto& key : interstitials) app->tap("#preload-" + key);
    auto page = app->rootPage();
    auto ready = [](const std::shared_ptr<LimeiAdView>& ad) { return ad && ad->isAdReady(); };
    if (std::count(walls.begin(), walls.end(), "limei")) {
      ASSERT_TRUE(waitFor([&] { return page->vcLimei() && ready(page->vcLimei()->adView_AdWall()); }));
    }
    if (std::count(interstitials.begin(), interstitials.end(), "limei")) {
      ASSERT_TRUE(waitFor([&] { return ready(page->vcLimeiInterstitial()); }));
    }
    // Its reward query and its load are both answered.
    if (std::count(walls.begin(), walls.end(), "cocounion")) {
      ASSERT_TRUE(waitFor([&] { return logged("pb successfully!") >= answered + 2; }));
    }
  }
  std::ptrdiff_t logged(const std::string& line) {
    auto log = app->log();
    std::lock_guard lock(log->mutex);
    return std::count(log->lines.begin(), log->lines.end(), line);
  }
  // Shows them in one go, as one script of the page taps the links.
  void show(const std::vector<std::string>& walls, const std::vector<std::string>& interstitials) {
    std::string script;
    for (const auto& key : walls) script += "document.getElementById('show-" + key + "').click();";
    for (const auto& key : interstitials) script += "document.getElementById('showint-" + key + "').click();";
    app->js(script + "''");
  }
  std::vector<WebKitWebView*> standIns() { return shownStandIns(window()); }
  // The page alone is drawn again, with the keyboard.
  bool pageAloneAgain() {
    return waitFor([&] {
      auto page = app->topWebView();
      return page && app->window().pageCount() == 1 && app->window().modalCount() == 0 &&
             drawnEngines(window()) == std::vector<WebKitWebView*>{page->engineView()} &&
             gtk_window_get_focus(app->window().window()) == GTK_WIDGET(page->engineView());
    });
  }

  // Takes off the screens one at a time, front first, with `act` (a press or a
  // click on the front screen) until none is drawn: each act must take off the
  // front screen and leave every other drawn (a screen under a host screen is
  // drawn once that goes). The number of acts, or -1 when one failed.
  int closeAll(int most, const std::function<bool(WebKitWebView* front, int act)>& act) {
    for (int acts = 0; acts < most; ++acts) {
      auto before = standIns();
      if (before.empty()) return acts;
      WebKitWebView* front = before.back();
      // Held: the screen's engine view may be given back to a pool once it goes.
      gtk::GObjectPtr<WebKitWebView> keep(WEBKIT_WEB_VIEW(g_object_ref(front)));
      if (!act(front, acts + 1)) return -1;
      before.pop_back();
      const bool alone = waitFor([&] {
        auto now = standIns();
        if (std::find(now.begin(), now.end(), front) != now.end()) return false;
        return std::all_of(before.begin(), before.end(), [&](WebKitWebView* v) {
          return std::find(now.begin(), now.end(), v) != now.end();
        });
      });
      if (!alone) {
        ADD_FAILURE() << "act " << acts + 1 << " did not take off the screen in front, alone";
        return -1;
      }
    }
    return standIns().empty() ? most : -1;
  }
  // Escape pressed into the window, which must have given the front screen the keyboard.
  int escapeAll(int most) {
    return closeAll(most, [&](WebKitWebView* front, int press) {
      EXPECT_EQ(gtk_window_get_focus(app->window().window()), GTK_WIDGET(front))
          << "the keyboard is on the screen seen in front, press " << press;
      pressKey(window(), GDK_KEY_Escape);
      return true;
    });
  }
  // The pointer clicked on the front screen's Close control, which must lie inside the window.
  int clickAll(int most) {
    return closeAll(most, [&](WebKitWebView* front, int click) {
      // As a person does, once what comes on screen has stopped moving.
      EXPECT_TRUE(waitFor([&] { return !app->window().isSliding(); }));
      auto close = elementCentre(front, "a[data-key=\"Escape\"]");
      if (!close) {
        ADD_FAILURE() << "the front screen has no Close control";
        return false;
      }
      if (!clickAt(GTK_WIDGET(front), close->first, close->second)) {
        ADD_FAILURE() << "the Close control of the front screen lies outside the window, click " << click
                      << " at " << close->first << "," << close->second;
        return false;
      }
      return true;
    });
  }

  ScratchHome home;
  test::SoupTestServer server;
  std::unique_ptr<AppRun> app;
};

// A wall, then an interstitial laid on the page under it (the Domob wall is
// a layer over the window, the Limei wall a pushed host screen): the wall
// keeps the keyboard; Escape closes it, then the interstitial.
TEST_F(ScreensThatMeet, AWallThenAnInterstitialCloseWithEscapeAlone) {
  struct Pair {
    std::string wall, interstitial;
    std::size_t layers, pages, drawn;  // once both are shown
  };
  for (const auto& p : {Pair{"duomob", "yijifen", 1, 1, 2}, Pair{"limei", "limei", 0, 2, 1}}) {
    SCOPED_TRACE(p.wall + " then the " + p.interstitial + " interstitial");
    load({p.wall}, {p.interstitial});
    auto& process = app->session().process();
    auto shown = [&] {
      return p.interstitial == "yijifen"
                 ? process.gYijifenInterstitial &&
                       std::dynamic_pointer_cast<StandInWall>(process.gYijifenInterstitial)->onScreen()
                 : app->rootPage()->vcLimeiInterstitial() &&
                       app->rootPage()->vcLimeiInterstitial()->view()->superview() != nullptr;
    };
    show({p.wall}, {p.interstitial});
    ASSERT_TRUE(waitFor([&] {
      return shown() && !app->window().isSliding() && app->window().modalCount() == p.layers &&
             app->window().pageCount() == p.pages && standIns().size() == p.drawn;
    })) << "both are shown, the wall in front";
    EXPECT_EQ(escapeAll(4), 2);
    // The next pair needs the page alone.
    ASSERT_TRUE(pageAloneAgain());
  }
}

// The page's burst: every wall loaded and both interstitials preloaded, then
// all shown in one go. Escape alone, then (after the same burst again) the
// pointer alone, brings the page back, one press or click a screen.
TEST_F(ScreensThatMeet, ABurstOfEveryShowClosesWithEscapeAloneAndWithThePointerAlone) {
  const std::vector<std::string> walls(std::begin(kWalls), std::end(kWalls));
  const std::vector<std::string> interstitials = {"yijifen", "limei"};
  for (bool pointer : {false, true}) {
    SCOPED_TRACE(pointer ? "the pointer alone" : "Escape alone");
    load(walls, interstitials);
    show(walls, interstitials);
    // What the page can show at once: Domob, YouMi, GuoMob and Baidu over the
    // window (the page presents one screen at a time), the Waps and Limei
    // host screens with their walls, and under them PunchBox and the Limei
    // interstitial on the page; the Yijifen interstitial lies on the Limei
    // host screen, then on top.
    ASSERT_TRUE(waitFor([&] {
      return !app->window().isSliding() && app->window().modalCount() == 4 &&
             app->window().pageCount() == 3 && standIns().size() == 6;
    })) << "the burst is drawn";
    const int taken = pointer ? clickAll(20) : escapeAll(20);
    EXPECT_EQ(taken, 9);
    std::printf("burst closed by %s: %d %s\n", pointer ? "the pointer" : "Escape", taken,
                pointer ? "clicks" : "presses");
    // The next burst needs the page alone.
    ASSERT_TRUE(pageAloneAgain());
  }
}

}  // namespace
}  // namespace pwk::e2e
