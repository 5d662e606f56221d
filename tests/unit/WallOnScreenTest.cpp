// A wall or interstitial on screen stays closable whatever the page does with
// its own reference meanwhile: its close takes it off the screen and reports
// to whichever listener is still alive.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/support/WallFixture.h"

namespace pwk {
namespace {

using test::AppFixture;
using test::TestWebView;
using test::WallFixture;

struct Client {
  const char* name;
  const char* key;
  // The bridge command that prepares it, and the one that shows it.
  const char* load;
  const char* show;
  // Whether the close report, reaching a live page, shows the bar straight
  // away (on the root page only a close report does: its own rule hides it).
  bool closeShowsBar;
};

const Client kClients[] = {
    {"Domob", "duomob", "loadOfferWall", "showOfferWall", true},
    {"YouMi", "youmi", "loadOfferWall", "showOfferWall", true},
    {"DianRu", "dianru", "loadOfferWall", "showOfferWall", true},
    {"Waps", "waps", "loadOfferWall", "showOfferWall", true},
    {"Yijifen", "yijifen", "loadOfferWall", "showOfferWall", true},
    {"Miidi", "miidi", "loadOfferWall", "showOfferWall", true},
    {"Limei", "limei", "loadOfferWall", "showOfferWall", true},
    {"GuoMob", "guomob", "loadOfferWall", "showOfferWall", false},
    {"Baidu", "baidu", "loadOfferWall", "showOfferWall", true},
    {"Winads", "winads", "loadOfferWall", "showOfferWall", false},
    {"Adwo", "adwo", "loadOfferWall", "showOfferWall", false},
    {"PunchBox", "cocounion", "loadOfferWall", "showOfferWall", true},
    {"DianJoy", "dianle", "loadOfferWall", "showOfferWall", false},
    {"YijifenInterstitial", "yijifen", "preLoadInterstitial", "showInterstitial", false},
    {"LimeiInterstitial", "limei", "preLoadInterstitial", "showInterstitial", false},
};

// What happens to the page's reference while the wall is on screen.
enum class Meanwhile { PreparedAgain, AnotherShownAndClosed, PageReappears, PagePopped };

const char* nameOf(Meanwhile m) {
  switch (m) {
    case Meanwhile::PreparedAgain:
      return "PreparedAgain";
    case Meanwhile::AnotherShownAndClosed:
      return "AnotherShownAndClosed";
    case Meanwhile::PageReappears:
      return "PageReappears";
    case Meanwhile::PagePopped:
      return "PagePopped";
  }
  return "";
}

struct Case {
  Client client;
  Meanwhile meanwhile;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.client.name << "/" << nameOf(c.meanwhile); }

std::vector<Case> everyCase() {
  std::vector<Case> cases;
  for (const auto& client : kClients) {
    for (auto m : {Meanwhile::PreparedAgain, Meanwhile::AnotherShownAndClosed, Meanwhile::PageReappears,
                   Meanwhile::PagePopped}) {
      cases.push_back({client, m});
    }
  }
  return cases;
}

struct WallOnScreen : WallFixture, testing::WithParamInterface<Case> {
  std::string command(const char* name, const char* key) {
    return std::string("pwkcallback://") + name + "?union=" + key + "&userid=u1";
  }

  // The stand-in screen that went on screen for the client, found by what it
  // shows rather than through the stand-in, which the test must not keep.
  std::shared_ptr<TestWebView> shownScreen() {
    std::shared_ptr<StandInWall> wall;
    const std::string name = GetParam().client.name;
    if (name == "YijifenInterstitial") {
      const auto& made = walls().factory->yijifenInterstitials;
      wall = made.empty() ? nullptr : made.back().lock();
    } else {
      wall = standIn(GetParam().client.key);
    }
    if (!wall || !wall->screen()) return nullptr;
    return std::static_pointer_cast<TestWebView>(wall->screen()->webView());
  }

  // Whether a view is drawn: a modal layer of the window, or within one of
  // the views the window shows.
  bool drawn(const std::shared_ptr<View>& view) {
    if (!view) return false;
    const View* top = view.get();
    while (top->superview()) top = top->superview();
    auto within = [top](const std::vector<std::shared_ptr<View>>& layers) {
      return std::any_of(layers.begin(), layers.end(), [top](const auto& v) { return v.get() == top; });
    };
    return within(host().modals) || within(host().pages);
  }
};

TEST_P(WallOnScreen, ItsCloseTakesItOffAndReportsToWhatIsStillAlive) {
  const auto& [client, meanwhile] = GetParam();
  const bool popped = meanwhile == Meanwhile::PagePopped;
  // A popped page must be a pushed one; the root page's own rule hides the
  // bar, so that only a close report shows it there.
  auto page = popped ? pushPage() : root;
  std::weak_ptr<PWKWebViewController> weakPage = page;

  tap(page, command(client.load, client.key));
  if (std::string(client.key) == "limei") letAdsArrive();
  tap(page, command(client.show, client.key));
  if (std::string(client.key) == "limei") letAdsArrive();
  std::weak_ptr<TestWebView> screen = shownScreen();
  ASSERT_TRUE(drawn(screen.lock())) << "the wall is on screen";

  switch (meanwhile) {
    case Meanwhile::PreparedAgain:
      tap(page, command(client.load, client.key));
      break;
    case Meanwhile::AnotherShownAndClosed: {
      // A second wall over the first; its close uncovers the page.
      const char* other = std::string(client.key) == "youmi" ? "guomob" : "youmi";
      tap(page, command("showOfferWall", other));
      auto second = standIn(other)->screen();
      ASSERT_TRUE(second);
      static_cast<TestWebView&>(*second->webView())
          .navigate("standin-action:close", NavigationType::LinkClicked);
      app.t.loop->runUntilIdle();
      break;
    }
    case Meanwhile::PageReappears:
      page->viewDidAppear(false);
      app.t.loop->runUntilIdle();
      break;
    case Meanwhile::PagePopped:
      while (nav().viewControllers().size() > 1) nav().popViewControllerAnimated(false);
      page.reset();
      app.t.loop->runUntilIdle();
      break;
  }
  if (!popped) {
    ASSERT_TRUE(drawn(screen.lock())) << "still on screen before its close";
  }

  // Escape, as the screen's page sends it.
  host().events.clear();
  auto web = screen.lock();
  ASSERT_TRUE(web) << "something still holds the screen's view";
  EXPECT_FALSE(web->navigate("standin-action:close", NavigationType::LinkClicked))
      << "the action address never loads";
  const auto loads = web->loads.size();
  web.reset();
  app.t.loop->runUntilIdle();

  EXPECT_FALSE(drawn(screen.lock())) << "the close took it off the screen";
  EXPECT_TRUE(host().modals.empty());
  if (auto still = screen.lock()) {
    EXPECT_EQ(still->loads.size(), loads);
  }
  const bool reported = std::count(host().events.begin(), host().events.end(), "show bar") > 0;
  EXPECT_EQ(reported, client.closeShowsBar && !popped)
      << "the close report reaches the page while it lives, and only then";
  if (popped) {
    // Only the YouMi dismissal holds its page, as long as the client keeps it.
    EXPECT_TRUE(weakPage.expired() || client.key == std::string("youmi"));
  }
}

// The stand-in screens drawn in the window, in drawing order: on the pages
// (the top page last), then the modal layers. With onlyInFront, only what a
// person sees: the top page and the layers over it; Escape reaches the last.
std::vector<std::shared_ptr<TestWebView>> shownStandIns(WallFixture& f, bool onlyInFront = false) {
  std::vector<std::shared_ptr<TestWebView>> found;
  std::function<void(const std::shared_ptr<View>&)> visit = [&](const std::shared_ptr<View>& view) {
    auto web = std::dynamic_pointer_cast<TestWebView>(view);
    if (web && !web->loads.empty() && web->loads[0].html.find("standin-action:close") != std::string::npos)
      found.push_back(web);
    for (const auto& sub : view->subviews()) visit(sub);
  };
  const auto& pages = f.host().pages;
  for (std::size_t i = onlyInFront && !pages.empty() ? pages.size() - 1 : 0; i < pages.size(); ++i)
    visit(pages[i]);
  for (const auto& layer : f.host().modals) visit(layer);
  return found;
}

void pressEscape(WallFixture& f, TestWebView& web) {
  EXPECT_FALSE(web.navigate("standin-action:close", NavigationType::LinkClicked));
  f.app.t.loop->runUntilIdle();
}

struct WallsTogether : WallFixture {};

// A screen laid over a wall since it showed stays when that wall closes.
TEST_F(WallsTogether, AClosingWallTakesOffItsOwnScreenOnly) {
  tap("pwkcallback://showOfferWall?union=duomob&userid=u1");
  auto domob = standIn("duomob")->screen();
  tap("pwkcallback://showOfferWall?union=youmi&userid=u1");
  auto youmi = walls().youmi->screen();
  ASSERT_TRUE(domob && youmi);
  ASSERT_EQ(host().modals, (std::vector<std::shared_ptr<View>>{domob->view(), youmi->view()}));

  pressEscape(*this, static_cast<TestWebView&>(*domob->webView()));
  EXPECT_EQ(host().modals, std::vector<std::shared_ptr<View>>{youmi->view()});
  EXPECT_TRUE(walls().youmi->onScreen());

  pressEscape(*this, static_cast<TestWebView&>(*youmi->webView()));
  EXPECT_TRUE(host().modals.empty());
}

// Every show link tapped in a burst, on the root page and on a pushed one:
// closing what is in front, again and again, leaves nothing on screen.
TEST_F(WallsTogether, ABurstOfEveryShowIsClosedScreenByScreen) {
  for (bool pushed : {false, true}) {
    SCOPED_TRACE(pushed ? "pushed page" : "root page");
    auto page = pushed ? pushPage() : root;
    for (const char* key : {"adwo", "cocounion"})
      tap(page, "pwkcallback://loadOfferWall?union=" + std::string(key));
    for (const char* key : {"duomob", "youmi", "dianru", "waps", "yijifen", "miidi", "limei", "guomob",
                            "baidu", "winads", "adwo", "cocounion", "dianle"}) {
      tap(page, "pwkcallback://showOfferWall?userid=u1&union=" + std::string(key));
    }
    for (const char* key : {"yijifen", "limei"}) {
      tap(page, "pwkcallback://preLoadInterstitial?union=" + std::string(key));
      letAdsArrive();
      tap(page, "pwkcallback://showInterstitial?union=" + std::string(key));
    }
    letAdsArrive();
    const auto shown = shownStandIns(*this).size();
    ASSERT_GE(shown, 6u);

    for (std::size_t presses = 0; presses < 2 * shown && !shownStandIns(*this, true).empty(); ++presses)
      pressEscape(*this, *shownStandIns(*this, true).back());
    EXPECT_TRUE(shownStandIns(*this).empty()) << "every wall could be closed";
    EXPECT_TRUE(host().modals.empty());
    // What a person would then see: the page and its own bar rule again.
    while (nav().topViewController() != page && nav().viewControllers().size() > 1)
      nav().popViewControllerAnimated(false);
    app.t.loop->runUntilIdle();
  }
}

INSTANTIATE_TEST_SUITE_P(EveryClient, WallOnScreen, testing::ValuesIn(everyCase()), [](const auto& info) {
  return std::string(info.param.client.name) + "_" + nameOf(info.param.meanwhile);
});

}  // namespace
}  // namespace pwk
