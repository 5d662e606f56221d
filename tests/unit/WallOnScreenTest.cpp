// A wall or interstitial on screen stays closable whatever the page does with
// its own reference meanwhile: its close takes it off the screen and reports
// to whichever listener is still alive.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/Process.h"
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
  // Laid on a view (the page's, or a host screen's): it goes with that view.
  bool laid;
};

const Client kClients[] = {
    {"Domob", "duomob", "loadOfferWall", "showOfferWall", true, false},
    {"YouMi", "youmi", "loadOfferWall", "showOfferWall", true, false},
    {"DianRu", "dianru", "loadOfferWall", "showOfferWall", true, false},
    {"Waps", "waps", "loadOfferWall", "showOfferWall", true, true},
    {"Yijifen", "yijifen", "loadOfferWall", "showOfferWall", true, false},
    {"Miidi", "miidi", "loadOfferWall", "showOfferWall", true, false},
    {"Limei", "limei", "loadOfferWall", "showOfferWall", true, true},
    {"GuoMob", "guomob", "loadOfferWall", "showOfferWall", false, false},
    {"Baidu", "baidu", "loadOfferWall", "showOfferWall", true, false},
    {"Winads", "winads", "loadOfferWall", "showOfferWall", false, false},
    {"Adwo", "adwo", "loadOfferWall", "showOfferWall", false, false},
    {"PunchBox", "cocounion", "loadOfferWall", "showOfferWall", true, true},
    {"DianJoy", "dianle", "loadOfferWall", "showOfferWall", false, false},
    {"YijifenInterstitial", "yijifen", "preLoadInterstitial", "showInterstitial", false, true},
    {"LimeiInterstitial", "limei", "preLoadInterstitial", "showInterstitial", false, true},
};

// What happens to the page's reference while the wall is on screen.
// A popped page may have shown another wall too, under or over this one.
enum class Meanwhile {
  PreparedAgain,
  AnotherShownAndClosed,
  PageReappears,
  PagePopped,
  PagePoppedWithAnotherUnder,
  PagePoppedWithAnotherOver
};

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
    case Meanwhile::PagePoppedWithAnotherUnder:
      return "PagePoppedWithAnotherUnder";
    case Meanwhile::PagePoppedWithAnotherOver:
      return "PagePoppedWithAnotherOver";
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
                   Meanwhile::PagePopped, Meanwhile::PagePoppedWithAnotherUnder,
                   Meanwhile::PagePoppedWithAnotherOver}) {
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

TEST_P(WallOnScreen, ItsCloseTakesItOffAndReportsToWhatIsStillAlive) {
  const auto& [client, meanwhile] = GetParam();
  const bool popped = meanwhile == Meanwhile::PagePopped ||
                      meanwhile == Meanwhile::PagePoppedWithAnotherUnder ||
                      meanwhile == Meanwhile::PagePoppedWithAnotherOver;
  // A popped page must be a pushed one; the root page's own rule hides the
  // bar, so that only a close report shows it there.
  auto page = popped ? pushPage() : root;
  std::weak_ptr<PWKWebViewController> weakPage = page;

  // Another wall from the same page: YouMi's dismissal holds the page,
  // GuoMob's nothing.
  const char* other = std::string(client.key) == "youmi" ? "guomob" : "youmi";
  if (meanwhile == Meanwhile::PagePoppedWithAnotherUnder) {
    tap(page, command("showOfferWall", other));
    ASSERT_TRUE(standIn(other)->onScreen());
  }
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
      // Its close uncovers the page.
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
    case Meanwhile::PagePoppedWithAnotherOver:
      tap(page, command("showOfferWall", other));
      ASSERT_TRUE(standIn(other)->onScreen());
      [[fallthrough]];
    case Meanwhile::PagePoppedWithAnotherUnder:
    case Meanwhile::PagePopped:
      while (nav().viewControllers().size() > 1) nav().popViewControllerAnimated(false);
      page.reset();
      app.t.loop->runUntilIdle();
      break;
  }
  host().events.clear();

  if (popped) {
    // What is still drawn closes from the keyboard, front screen first, and
    // all of it goes: a wall whose page went can still take itself off.
    if (client.laid) {
      EXPECT_FALSE(drawn(screen.lock())) << "a wall laid on a popped page is not drawn";
    }
    for (int presses = 0; presses < 4 && !shownStandIns(*this).empty(); ++presses) {
      auto front = std::dynamic_pointer_cast<TestWebView>(host().keyboardView());
      ASSERT_TRUE(front && front == shownStandIns(*this, true).back())
          << "the keyboard is on the front screen";
      pressEscape(*this, *front);
    }
    EXPECT_TRUE(shownStandIns(*this).empty()) << "every screen still drawn could be closed";
    EXPECT_TRUE(host().modals.empty());
    EXPECT_TRUE(Process::current().shownByClients.empty()) << "nothing closed is still held";
    EXPECT_TRUE(weakPage.expired()) << "and the page is gone once nothing it showed is left";
    if (client.laid) {
      EXPECT_TRUE(screen.expired()) << "a wall laid on the page went with it";
    }
    EXPECT_EQ(std::count(host().events.begin(), host().events.end(), "show bar"), 0)
        << "no report of a popped page touches the bar";
    return;
  }

  ASSERT_TRUE(drawn(screen.lock())) << "still on screen before its close";
  // Escape, as the screen's page sends it.
  auto web = screen.lock();
  ASSERT_TRUE(web) << "something still holds the screen's view";
  EXPECT_EQ(host().keyboardView(), web) << "the keyboard is on it";
  EXPECT_FALSE(web->navigate("standin-action:close", NavigationType::LinkClicked))
      << "the action address never loads";
  const auto loads = web->loads.size();
  web.reset();
  app.t.loop->runUntilIdle();

  EXPECT_FALSE(drawn(screen.lock())) << "the close took it off the screen";
  EXPECT_TRUE(host().modals.empty());
  EXPECT_TRUE(Process::current().shownByClients.empty()) << "nothing closed is still held";
  if (auto still = screen.lock()) {
    EXPECT_EQ(still->loads.size(), loads);
  }
  EXPECT_EQ(host().keyboardView(), page->webView()) << "the keyboard is back on the page";
  const bool reported = std::count(host().events.begin(), host().events.end(), "show bar") > 0;
  EXPECT_EQ(reported, client.closeShowsBar) << "the close report reaches the page";
}

// Two screens over the window, the lower one closed first (as its client may
// close it by itself): each close takes off its own screen, and the upper one
// stays on screen, held, with the keyboard, until its own close.
struct LowerFirst {
  const char* lower;
  const char* upper;
};

void PrintTo(const LowerFirst& p, std::ostream* os) { *os << p.lower << "_" << p.upper; }

struct WallsTogether : WallFixture, testing::WithParamInterface<LowerFirst> {
  std::shared_ptr<View> shownView(const char* key) {
    auto wall = standIn(key);
    return wall && wall->screen() ? wall->screen()->view() : nullptr;
  }
};

TEST_P(WallsTogether, AClosingWallTakesOffItsOwnScreenOnly) {
  const auto& [lower, upper] = GetParam();
  for (const char* key : {lower, upper})
    tap("pwkcallback://loadOfferWall?userid=u1&union=" + std::string(key));
  for (const char* key : {lower, upper})
    tap("pwkcallback://showOfferWall?userid=u1&union=" + std::string(key));
  auto lowerView = shownView(lower), upperView = shownView(upper);
  ASSERT_TRUE(lowerView && upperView);
  ASSERT_EQ(host().modals, (std::vector<std::shared_ptr<View>>{lowerView, upperView}));
  // The page may let go of a wall once it has closed.
  const std::weak_ptr<StandInWall> lowerWall = standIn(lower), upperWall = standIn(upper);

  standIn(lower)->close();
  app.t.loop->runUntilIdle();
  EXPECT_EQ(host().modals, std::vector<std::shared_ptr<View>>{upperView}) << "the lower layer went, alone";
  EXPECT_TRUE(lowerWall.expired() || !lowerWall.lock()->onScreen());
  ASSERT_FALSE(upperWall.expired());
  EXPECT_TRUE(upperWall.lock()->onScreen());
  EXPECT_EQ(host().keyboardView(), upperView) << "the upper one keeps the keyboard";

  pressEscape(*this, static_cast<TestWebView&>(*host().keyboardView()));
  EXPECT_TRUE(host().modals.empty());
  EXPECT_TRUE(Process::current().shownByClients.empty()) << "neither is held once closed";
  EXPECT_EQ(host().keyboardView(), root->webView());
}

INSTANTIATE_TEST_SUITE_P(OverTheWindow, WallsTogether,
                         testing::Values(LowerFirst{"duomob", "youmi"}, LowerFirst{"youmi", "guomob"},
                                         LowerFirst{"guomob", "baidu"}, LowerFirst{"youmi", "baidu"},
                                         LowerFirst{"yijifen", "guomob"}, LowerFirst{"winads", "baidu"}),
                         [](const auto& info) {
                           return std::string(info.param.lower) + "_" + std::string(info.param.upper);
                         });

// The Waps and Limei walls run on host screens pushed onto the stack; shown
// in one go, one host screen lies under the other. When the client of the
// lower one closes its wall by itself, the screen above, whose wall the person
// is looking at, stays on top with that wall and the keyboard: a close pops
// its own host screen only, and only from the top.
struct HostScreens : WallFixture, testing::WithParamInterface<LowerFirst> {};

TEST_P(HostScreens, TheLowerOnesCloseLeavesTheOneAboveOnScreen) {
  const auto& [lower, upper] = GetParam();
  for (const char* key : {lower, upper})
    tap("pwkcallback://loadOfferWall?userid=u1&union=" + std::string(key));
  letAdsArrive();
  for (const char* key : {lower, upper})
    tap("pwkcallback://showOfferWall?userid=u1&union=" + std::string(key));
  letAdsArrive();
  ASSERT_EQ(nav().viewControllers().size(), 3u);
  const auto upperHost = nav().topViewController();
  ASSERT_TRUE(standIn(upper)->screen());
  const auto upperWall = standIn(upper)->screen()->webView();
  ASSERT_EQ(shownStandIns(*this, true),
            std::vector<std::shared_ptr<TestWebView>>{std::static_pointer_cast<TestWebView>(upperWall)});

  standIn(lower)->close();
  app.t.loop->runUntilIdle();
  EXPECT_EQ(nav().topViewController(), upperHost) << "the screen above is still on top";
  EXPECT_EQ(nav().viewControllers().size(), 3u);
  EXPECT_EQ(shownStandIns(*this, true),
            std::vector<std::shared_ptr<TestWebView>>{std::static_pointer_cast<TestWebView>(upperWall)})
      << "with its wall";
  EXPECT_EQ(host().keyboardView(), upperWall);
  EXPECT_TRUE(host().barHidden);
}

INSTANTIATE_TEST_SUITE_P(OneUnderTheOther, HostScreens,
                         testing::Values(LowerFirst{"waps", "limei"}, LowerFirst{"limei", "waps"}),
                         [](const auto& info) {
                           return std::string(info.param.lower) + "_under_" + std::string(info.param.upper);
                         });

// Two screens shown one after the other, in either order, from the root page:
// the keyboard is on the screen seen on top at every moment (as each
// appears, also when one appears under another, and as each closes), so
// Escape alone brings the page back, closing only what is seen on top. A
// close report of the page under a host screen leaves that screen's bar as
// it is.
struct Screens : WallFixture {
  void prepare(const Client& c, const std::shared_ptr<PWKWebViewController>& page) {
    tap(page, std::string("pwkcallback://") + c.load + "?userid=u1&union=" + c.key);
    letAdsArrive();
  }
  void show(const Client& c) {
    tap(root, std::string("pwkcallback://") + c.show + "?userid=u1&union=" + c.key);
    letAdsArrive();
  }
  // The keyboard is on the screen seen on top; and a host screen on top, whose
  // wall the dispatcher hid the bar for, still has it hidden.
  void expectKeyboardOnTop(const std::string& when) {
    SCOPED_TRACE(when);
    auto front = shownStandIns(*this, true);
    ASSERT_FALSE(front.empty()) << "something is seen on top";
    EXPECT_EQ(host().keyboardView(), front.back());
    if (!std::dynamic_pointer_cast<PWKWebViewController>(nav().topViewController())) {
      EXPECT_TRUE(host().barHidden) << "a host screen's bar stays hidden";
    }
  }
};

struct ScreensThatMeet : Screens, testing::WithParamInterface<std::pair<Client, Client>> {};

void PrintTo(const std::pair<Client, Client>& p, std::ostream* os) {
  *os << p.first.name << "_" << p.second.name;
}

TEST_P(ScreensThatMeet, EscapeAloneClosesWhatIsSeenOnTopUntilThePageIsBack) {
  const auto& [first, second] = GetParam();
  prepare(first, root);
  prepare(second, root);
  show(first);
  expectKeyboardOnTop("the first shown");
  show(second);
  expectKeyboardOnTop("the second shown");

  for (int presses = 0; presses < 4 && !shownStandIns(*this).empty(); ++presses) {
    expectKeyboardOnTop("before press " + std::to_string(presses + 1));
    auto front = std::dynamic_pointer_cast<TestWebView>(host().keyboardView());
    ASSERT_TRUE(front);
    auto before = shownStandIns(*this);
    pressEscape(*this, *front);
    before.erase(std::find(before.begin(), before.end(), front));
    EXPECT_EQ(shownStandIns(*this), before) << "Escape closed what was seen on top, and only that";
  }
  EXPECT_TRUE(shownStandIns(*this).empty()) << "Escape alone closed everything";
  EXPECT_TRUE(host().modals.empty());
  EXPECT_EQ(nav().viewControllers().size(), 1u) << "host screens went with their walls";
  EXPECT_EQ(host().keyboardView(), root->webView()) << "the page is seen again, with the keyboard";
}

std::vector<std::pair<Client, Client>> everyPair() {
  std::vector<std::pair<Client, Client>> pairs;
  for (const auto& a : kClients) {
    for (const auto& b : kClients) {
      if (&a != &b) pairs.emplace_back(a, b);
    }
  }
  return pairs;
}

INSTANTIATE_TEST_SUITE_P(EveryPair, ScreensThatMeet, testing::ValuesIn(everyPair()), [](const auto& info) {
  return std::string(info.param.first.name) + "_" + info.param.second.name;
});

// Every show link tapped in a burst, on the root page and on a pushed one:
// closing what is in front, again and again, leaves nothing on screen.
// Every show link tapped in one go (walls in the site's order, then both
// interstitials), on the root page and on a pushed one: Escape alone, one
// press a screen, each time into the screen seen on top, brings the page back.
TEST_F(Screens, ABurstOfEveryShowIsClosedByEscapeAlone) {
  for (bool pushed : {false, true}) {
    SCOPED_TRACE(pushed ? "pushed page" : "root page");
    auto page = pushed ? pushPage() : root;
    for (const auto& c : kClients) prepare(c, page);
    for (const auto& c : kClients)
      tap(page, std::string("pwkcallback://") + c.show + "?userid=u1&union=" + c.key);
    letAdsArrive();
    const auto shown = shownStandIns(*this).size();
    ASSERT_GE(shown, 6u);

    for (std::size_t press = 1; press <= shown; ++press) {
      expectKeyboardOnTop("before press " + std::to_string(press));
      pressEscape(*this, static_cast<TestWebView&>(*host().keyboardView()));
    }
    EXPECT_TRUE(shownStandIns(*this).empty()) << "every wall closed, one press each";
    EXPECT_TRUE(host().modals.empty());
    EXPECT_EQ(nav().topViewController(), page);
    EXPECT_EQ(host().keyboardView(), page->webView()) << "the page is seen again, with the keyboard";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryClient, WallOnScreen, testing::ValuesIn(everyCase()), [](const auto& info) {
  return std::string(info.param.client.name) + "_" + nameOf(info.param.meanwhile);
});

}  // namespace
}  // namespace pwk
