/*
 * Tests the bridge commands loadOfferWall and showOfferWall through WallFixture. tap sends a
 * pwkcallback address to a page, calls() keeps the network client calls in order, and host() keeps
 * bar, push and modal events. Each tap stores its undecoded userid in the process-wide
 * gOfferWallUserId. A load prepares the named network afresh, replacing what the page held, while
 * a show prepares only when nothing is held and then pushes, presents or adds the wall. The tests
 * cover unknown keys, each network's call order, reuse of an earlier preparation, repeated shows,
 * and growth when record keeping is off.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "offerwalls/PWKLimeiViewController.h"
#include "offerwalls/PWKWAPSViewController.h"
#include "tests/support/WallFixture.h"

namespace pwk {
namespace {

using test::WallFixture;

struct WallRequest : WallFixture {
  // The process-wide id the commands set, read back after each tap.
  const std::optional<std::string>& userId() { return Process::current().gOfferWallUserId; }
  // True when the page holds any of the seven controllers or any of the four loaded flags checked
  // here.
  bool anythingPrepared(const std::shared_ptr<PWKWebViewController>& p) {
    return p->vcDuomob() || p->vcYijifen() || p->vcLimei() || p->vcGuomo() || p->vcBaiduAdWall() ||
           p->vcWaps() || p->vcWinads() || p->youmiLoaded() || p->dianruLoaded() || p->miidiLoaded() ||
           p->dianjoyLoaded();
  }
};

TEST_F(WallRequest, UserIdIsTakenUndecodedFirstAndAbsentWithoutOne) {
  // The id starts as empty text, not absent; a tap without userid makes it absent.
  EXPECT_EQ(userId(), "") << "empty text at start";
  struct Case {
    std::string command, query;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"loadOfferWall", "union=youmi&userid=42", "42"},
      {"showOfferWall", "union=duomob&userid=a%20b", "a%20b"},
      {"loadOfferWall", "union=miidi&userid=%E4%BD%A0", "%E4%BD%A0"},
      {"loadOfferWall", "union=waps&userid=", ""},
      {"loadOfferWall", "union=youmi", std::nullopt},
      // Nothing is prepared for these, but the user id changes all the same.
      {"loadOfferWall", "union=YouMi&userid=7", "7"},
      {"showOfferWall", "union=%20youmi&userid=8", "8"},
      {"loadOfferWall", "userid=9", "9"},
      {"showOfferWall", "union=nosuchwall", std::nullopt},
  };
  for (const auto& c : cases) {
    // The id is taken from every tap, whether or not the union key names a network, and percent
    // escapes are kept.
    tap("pwkcallback://" + c.command + "?" + c.query);
    EXPECT_EQ(userId(), c.expected) << c.query;
  }
}

TEST_F(WallRequest, AKeyThatNamesNoNetworkPreparesAndShowsNothing) {
  // These are mixed case, an escaped blank before or after the key, a missing or empty union, and
  // an unknown name.
  const std::string queries[] = {"union=YouMi&userid=1",    "union=%20youmi&userid=1",
                                 "union=youmi%20&userid=1", "userid=1",
                                 "union=&userid=1",         "union=nosuchwall"};
  for (const auto& q : queries) {
    const auto before = calls().size();
    const auto hostEvents = host().events.size();
    tap("pwkcallback://loadOfferWall?" + q);
    tap("pwkcallback://showOfferWall?" + q);
    // Neither tap adds a client call, prepares anything or presents anything.
    EXPECT_TRUE(callsSince(before).empty()) << q;
    EXPECT_FALSE(anythingPrepared(root)) << q;
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_TRUE(host().modals.empty());
    // Only the dispatcher's hiding of the bar: nothing brings it back.
    EXPECT_EQ(std::vector<std::string>(host().events.begin() + hostEvents, host().events.end()),
              std::vector<std::string>{"hide bar animated"})
        << q;
  }
  // Unknown keys are not logged either.
  EXPECT_TRUE(app.t.log->lines.empty());
}

TEST_F(WallRequest, EachNetworkIsPreparedWithItsCallsInOrder) {
  struct Case {
    std::string key;
    std::vector<std::string> calls;
  };
  // A percent escape in the id shows that every call receives it undecoded.
  const std::string u = "u%201";
  // The "#1" suffix numbers instances per network; each network here is prepared for the first
  // time, so every instance is #1. This network's developer id is set twice, first from
  // configuration and then to the user id, and the later value is the one kept.
  const Case cases[] = {
      {"duomob", {"domob#1.init " + config::domobPublisherId() + " " + u, "domob#1.setDelegate set"}},
      {"youmi",
       {"youmi.setUserID " + u, "youmi.setOpensOffersInAppStore YES",
        "youmi.launch " + config::youmiAppId() + " " + config::youmiAppSecret(), "youmi.enableOfferWall"}},
      {"dianru", {"dianru.initializeWithDelegate set", "dianru.asked 5A1D09C2E84B7F36 " + u}},
      {"waps", {"waps.connect " + config::wapsAppId() + " appstore " + u}},
      {"yijifen",
       {"yijifen.setAppId " + config::yijifenAppId(),
        "yijifen.setDeveloperId " + config::yijifenDeveloperId(),
        "yijifen.setAppKey TR8KPLAW25917QXYSD3HM0ZGC4RLKT9P2Y", "yijifen.setChannel app store",
        "yijifen.setDeveloperId " + u, "yijifen.setCooperationInfo " + u, "yijifenWall#1.init",
        "yijifenWall#1.setDelegate set"}},
      {"miidi",
       {"miidi.setPublisher " + config::miidiPublisherId() + " " + config::miidiAppSecret(),
        "miidi.setUserParam " + u}},
      {"limei",
       {"limei#1.init " + config::limeiWallUnitId(), "limei#1.setDelegate set",
        "limei#1.setUserAttribute accountname " + u, "limei#1.startRequest"}},
      {"guomob",
       {"guomob#1.init " + config::guomobWallId(), "guomob#1.setDelegate set", "guomob#1.setOtherId " + u,
        "guomob#1.setUpdateTime 30", "guomob#1.setStatusBarHidden NO"}},
      {"baidu", {"baidu#1.init", "baidu#1.setDelegate set"}},
      {"winads", {"winads#1.init", "winads#1.initWithViewController set", "winads#1.setUserId " + u}},
      {"adwo",
       {"adwo.registerEvent 1 set", "adwo.registerEvent 2 set", "adwo.registerEvent 8 set",
        "adwo.registerEvent 4 set", "adwo.registerEvent 16 set", "adwo.setKeywords [" + u + "]"}},
      {"cocounion",
       {"punchbox.startSession " + config::punchboxPublisherId(),
        "punchbox.loadOfferWall 1 " + config::punchboxPlacementId(), "punchbox.setUserInfo " + u,
        "punchbox.setDelegate set", "punchbox.queryRewardCoin"}},
      {"dianle", {"dianjoy.requestSession " + config::dianjoyAppId() + " " + u}},
  };
  // Each tap is compared only with calls made after it, so the order within one network matters
  // and earlier cases' calls are excluded.
  for (const auto& c : cases) {
    const auto before = calls().size();
    tap("pwkcallback://loadOfferWall?union=" + c.key + "&userid=" + u);
    EXPECT_EQ(callsSince(before), c.calls) << c.key;
  }
  // What each preparation recorded on the page.
  EXPECT_TRUE(root->vcDuomob() && root->vcYijifen() && root->vcLimei() && root->vcGuomo() &&
              root->vcBaiduAdWall() && root->vcWaps() && root->vcWinads());
  EXPECT_TRUE(root->youmiLoaded() && root->dianruLoaded() && root->miidiLoaded() && root->dianjoyLoaded());
  EXPECT_EQ(walls().yijifenSettings->developerId, u) << "the user id, not the configured developer id";
  EXPECT_TRUE(root->presentedViewController() == nullptr && host().modals.empty()) << "nothing is shown";
  EXPECT_TRUE(app.t.log->lines.empty());
}

TEST_F(WallRequest, WithoutAUserIdClientsAreGivenNone) {
  tap("pwkcallback://loadOfferWall?union=adwo");
  // Without an id the keyword list is empty; with an empty id, as in the last tap, it holds one
  // empty string.
  EXPECT_EQ(calls().back(), "adwo.setKeywords []");
  EXPECT_TRUE(walls().adwo->keywords.empty());
  tap("pwkcallback://loadOfferWall?union=limei");
  auto ad = walls().factory->limeiAdViews.back().lock();
  EXPECT_TRUE(ad->userAttributes.empty()) << "\"accountname\" is left unset";
  tap("pwkcallback://loadOfferWall?union=yijifen");
  EXPECT_EQ(walls().yijifenSettings->developerId, std::nullopt);
  // An empty user id is a user id.
  tap("pwkcallback://loadOfferWall?union=adwo&userid=");
  EXPECT_EQ(walls().adwo->keywords, std::vector<std::string>{""});
}

TEST_F(WallRequest, EveryLoadPreparesAnewReplacingWhatWasHeld) {
  tap("pwkcallback://loadOfferWall?union=duomob&userid=A");
  // Held weakly, so expiry shows the second load released the first controller.
  const std::weak_ptr<DomobOfferWall> first = root->vcDuomob();
  tap("pwkcallback://loadOfferWall?union=duomob&userid=B");
  EXPECT_TRUE(first.expired()) << "the first controller is released";
  // The second load makes instance #2, initialised with the new id B and then given its delegate.
  EXPECT_EQ(calls().back(), "domob#2.setDelegate set");
  EXPECT_EQ(calls()[calls().size() - 2], "domob#2.init " + config::domobPublisherId() + " B");

  tap("pwkcallback://loadOfferWall?union=limei&userid=A");
  auto limei = root->vcLimei();
  // A load for another network with id C leaves this ad view's attribute at A.
  tap("pwkcallback://loadOfferWall?union=youmi&userid=C");
  EXPECT_EQ(limei->adView_AdWall()->view(), limei->adView_AdWall()->view());
  EXPECT_EQ(
      std::static_pointer_cast<LimeiAdViewStandIn>(limei->adView_AdWall())->userAttributes.at("accountname"),
      "A")
      << "a later request does not change an existing host screen's attribute";
}

struct ShowCase {
  std::string key;
  // Matched by count() below; a "*" lets the instance number vary.
  std::string preparationCall;  // a call only the preparation makes; "*" stands for a number
  std::string showCall;         // a call only the show makes; none when empty
  // "(none)" marks a wall that is never given an id.
  std::string namedUserId;      // whom the wall names when prepared for A and shown for B
};

// Lets gtest print a parameter as its key alone in failure messages.
void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.key; }

struct WallShow : WallFixture, testing::WithParamInterface<ShowCase> {
  // Splits the pattern at its first "*" into a head and a tail. For example, "domob#*.init"
  // matches "domob#2.init <id> B", and "winads#*.initWith" matches
  // "winads#1.initWithViewController set" but not "winads#1.init". Without "*", the tail is empty
  // and any call starting with the pattern counts.
  long count(const std::string& pattern) {
    const auto star = pattern.find('*');
    const std::string head = pattern.substr(0, star);
    const std::string tail = star == std::string::npos ? "" : pattern.substr(star + 1);
    return std::count_if(calls().begin(), calls().end(), [&](const std::string& c) {
      // rfind at position 0 is a prefix test; the tail is searched for only after the head.
      return c.rfind(head, 0) == 0 && c.find(tail, head.size()) != std::string::npos;
    });
  }
  void show(const std::string& userId) {
    tap("pwkcallback://showOfferWall?union=" + GetParam().key + "&userid=" + userId);
    // For this key the host screen shows its ad only after it arrives, so arrival is let happen
    // before any check.
    if (GetParam().key == "limei") letAdsArrive();
  }
};

TEST_P(WallShow, WithNothingPreparedTheShowPreparesOnceThenShows) {
  const auto& c = GetParam();
  show("B");
  // A show with nothing held prepares exactly once and then makes its show call once.
  EXPECT_EQ(count(c.preparationCall), 1);
  if (!c.showCall.empty()) {
    EXPECT_EQ(count(c.showCall), 1);
  }
  EXPECT_TRUE(wallShown(c.key, root));
  if (c.namedUserId != "(none)") {
    EXPECT_EQ(shownUserId(c.key), "B");
  }
}

// Load for A, then show for B: the held preparation is reused as it is.
TEST_P(WallShow, APreparedWallIsShownAsPreparedForTheEarlierUserId) {
  const auto& c = GetParam();
  tap("pwkcallback://loadOfferWall?union=" + c.key + "&userid=A");
  const long preparations = count(c.preparationCall);
  show("B");
  EXPECT_EQ(preparations, 1);
  EXPECT_EQ(count(c.preparationCall), 1) << "no second preparation";
  if (!c.showCall.empty()) {
    EXPECT_EQ(count(c.showCall), 1);
  }
  EXPECT_TRUE(wallShown(c.key, root));
  // Most walls still name A, the id they were prepared for.
  EXPECT_EQ(shownUserId(c.key), c.namedUserId);
  // The stored id follows the latest tap, even though the wall keeps the earlier one.
  EXPECT_EQ(Process::current().gOfferWallUserId, "B");
}

// The two keys shown without preparation have their own test below; the last argument names each
// instance after its key.
INSTANTIATE_TEST_SUITE_P(
    Networks, WallShow,
    testing::Values(ShowCase{"duomob", "domob#*.init", "domob#1.presentOfferWall", "A"},
                    ShowCase{"youmi", "youmi.launch", "youmi.showOffers YES", "A"},
                    // DianRu asks for the user id when it shows: the latest one.
                    ShowCase{"dianru", "dianru.initializeWithDelegate", "dianru.showOfferWall", "B"},
                    ShowCase{"waps", "waps.connect", "waps.showOffers", "A"},
                    ShowCase{"yijifen", "yijifenWall#*.init", "", "A"},
                    ShowCase{"miidi", "miidi.setPublisher", "miidi.showAppOffers set", "A"},
                    ShowCase{"limei", "limei#*.init", "limei#1.displayContent", "A"},
                    ShowCase{"guomob", "guomob#*.init", "guomob#1.show YES NO", "A"},
                    // The Baidu wall is never given a user id.
                    ShowCase{"baidu", "baidu#*.init", "baidu#1.showOffers", "(none)"},
                    ShowCase{"winads", "winads#*.initWith", "winads#1.asked", "A"},
                    ShowCase{"dianle", "dianjoy.requestSession", "dianjoy.showOfferWall", "A"}),
    [](const auto& info) { return info.param.key; });

TEST_F(WallRequest, AdwoAndPunchBoxAreShownWithoutPreparation) {
  tap("pwkcallback://showOfferWall?union=adwo&userid=A");
  // The only call is the show: no event handlers are registered and no keywords are set.
  EXPECT_EQ(calls(), std::vector<std::string>{"adwo.showOfferWall " + config::adwoPublishId()})
      << "no handlers, no keywords";
  EXPECT_TRUE(wallShown("adwo", root));

  tap("pwkcallback://showOfferWall?union=cocounion&userid=A");
  EXPECT_EQ(calls().back(), "punchbox.showOfferWall 1");
  // Only two calls in all, so this show also starts nothing beforehand.
  EXPECT_EQ(calls().size(), 2u);
  // On the page's own view, filling it.
  auto screen = walls().punchbox->screen();
  ASSERT_TRUE(screen);
  // The screen is added directly on the page's view, neither pushed nor presented.
  EXPECT_EQ(screen->view()->superview(), root->view().get());
  EXPECT_FALSE(root->youmiLoaded() || root->vcDuomob());
}

TEST_F(WallRequest, AFailedPunchBoxShowLogsAndLeavesTheBarHidden) {
  walls().punchbox->failShow = true;
  tap("pwkcallback://showOfferWall?union=cocounion&userid=A");
  // One fixed line is logged, and no event brings the bar back.
  EXPECT_EQ(app.t.log->lines, std::vector<std::string>{"打开积分墙失败"});
  EXPECT_FALSE(walls().punchbox->onScreen());
  EXPECT_TRUE(host().barHidden);
}

TEST_F(WallRequest, TheWapsHostScreenIsPushedAndTheOffersShownFromIt) {
  tap("pwkcallback://showOfferWall?union=waps&userid=A");
  EXPECT_EQ(nav().topViewController(), root->vcWaps());
  // The host screen is pushed with animation on the main navigation stack.
  EXPECT_EQ(host().events.back(), "push animated");
  // The Waps client shows its offers from the host screen once it is pushed.
  EXPECT_EQ(walls().waps->screen()->view()->superview(), root->vcWaps()->view().get());
}

TEST_F(WallRequest, TheLimeiHostScreenIsPushedAndShowsItsAdOnceItArrives) {
  // The show is tapped on a pushed page, so the host screen goes onto the stack above that page.
  auto page = pushPage();
  tap(page, "pwkcallback://showOfferWall?union=limei&userid=A");
  EXPECT_EQ(nav().topViewController(), page->vcLimei());
  // The host screen's view stays empty until the ad arrives.
  EXPECT_TRUE(page->vcLimei()->view()->subviews().empty()) << "no ad yet";
  letAdsArrive();
  EXPECT_EQ(page->vcLimei()->view()->subviews().back(), page->vcLimei()->adView_AdWall()->view());
  EXPECT_EQ(calls().back(), "limei#1.displayContent");
}

TEST_F(WallRequest, ALimeiAdThatArrivesBeforeThePushIsOnScreenOnceItIsPushed) {
  tap("pwkcallback://loadOfferWall?union=limei&userid=A");
  letAdsArrive();
  auto host = root->vcLimei();
  // The arriving ad loaded the host screen's view before any push.
  ASSERT_TRUE(host->isViewLoaded()) << "the ad loaded the host screen's view";
  EXPECT_EQ(host->view()->subviews().size(), 1u);
  tap("pwkcallback://showOfferWall?union=limei&userid=B");
  // The show for B pushes the host prepared for A rather than a new one.
  EXPECT_EQ(nav().topViewController(), host);
  EXPECT_TRUE(wallShown("limei", root));
}

TEST_F(WallRequest, ARepeatedShowWhileTheWallRunsShowsNothingMore) {
  for (const std::string key : {"waps", "limei", "duomob", "youmi", "yijifen", "guomob", "cocounion"}) {
    tap("pwkcallback://showOfferWall?union=" + key + "&userid=A");
    letAdsArrive();
    const auto depth = nav().viewControllers().size();
    const auto modals = host().modals.size();
    const auto subviews = root->view()->subviews().size();
    // Captured after the first show, so the second show is compared with the state the wall left.
    const auto presented = root->presentedViewController();
    // The page behind the wall asks again, as a timer in it could.
    tap("pwkcallback://showOfferWall?union=" + key + "&userid=A");
    letAdsArrive();
    EXPECT_EQ(nav().viewControllers().size(), depth) << key;
    EXPECT_EQ(host().modals.size(), modals) << key;
    EXPECT_EQ(root->view()->subviews().size(), subviews) << key;
    EXPECT_EQ(root->presentedViewController(), presented) << key;
    EXPECT_TRUE(wallShown(key, root)) << key;
    standIn(key)->close();
    app.t.loop->runUntilIdle();
    // Closing and draining the loop returns to the root alone with no modals, so each key starts
    // from the same state.
    EXPECT_EQ(nav().viewControllers().size(), 1u) << key;
    EXPECT_TRUE(host().modals.empty()) << key;
  }
}

TEST_F(WallRequest, AfterTheWapsScreenIsPoppedTheNextShowPushesANewOne) {
  tap("pwkcallback://showOfferWall?union=waps&userid=A");
  const std::weak_ptr<PWKWAPSViewController> first = root->vcWaps();
  standIn("waps")->close();
  app.t.loop->runUntilIdle();
  EXPECT_EQ(nav().topViewController(), root);
  // Once popped, the page drops the controller when it reappears, so nothing else holds it.
  EXPECT_TRUE(first.expired()) << "popped and dropped by the page's reappearance";
  tap("pwkcallback://showOfferWall?union=waps&userid=B");
  EXPECT_NE(root->vcWaps(), nullptr);
  EXPECT_EQ(nav().topViewController(), root->vcWaps());
  // The new host screen is prepared for the latest id, B.
  EXPECT_EQ(shownUserId("waps"), "B");
}

TEST_F(WallRequest, AWinadsWallIsPreparedOnceAndPresentedAgainAtEveryShow) {
  tap("pwkcallback://showOfferWall?union=winads&userid=A");
  auto wall = root->vcWinads();
  EXPECT_EQ(root->presentedViewController(), wall);
  standIn("winads")->close();
  app.t.loop->runUntilIdle();
  EXPECT_EQ(root->presentedViewController(), nullptr);
  // Unlike the pushed host screens, this wall survives the page's reappearance.
  EXPECT_EQ(root->vcWinads(), wall) << "the page's reappearance keeps it";
  tap("pwkcallback://showOfferWall?union=winads&userid=B");
  EXPECT_EQ(root->presentedViewController(), wall);
  // One init for both shows, so the second show still names A.
  EXPECT_EQ(std::count(calls().begin(), calls().end(), "winads#1.init"), 1);
  EXPECT_EQ(shownUserId("winads"), "A");
}

// The desktop app shows walls for as long as it runs and nothing reads the
// stand-ins' record there: kept, it would grow with every show.
TEST_F(WallRequest, StandInsThatKeepNoRecordGrowNothingWithEveryShow) {
  // With keep off, neither calls() nor the factory's instance lists should gain entries over the
  // rounds.
  walls().record->keep = false;
  for (int round = 0; round < 20; ++round) {
    for (const char* key : {"duomob", "baidu", "yijifen", "guomob", "limei", "adwo"}) {
      tap(std::string("pwkcallback://loadOfferWall?union=") + key + "&userid=A");
    }
    for (const char* key : {"youmi", "dianru", "miidi", "dianle", "adwo"}) {
      tap(std::string("pwkcallback://showOfferWall?union=") + key + "&userid=A");
      app.t.loop->advance(walls().record->moment);
      ASSERT_TRUE(wallShown(key, root)) << key;
      standIn(key)->close();
      app.t.loop->runUntilIdle();
      // Each wall closes fully before the next key is shown.
      EXPECT_FALSE(wallShown(key, root)) << key;
    }
  }
  EXPECT_TRUE(calls().empty());
  const auto& f = *walls().factory;
  // Together these lists cover every instance the loaded networks create; all must stay empty
  // after twenty rounds.
  EXPECT_EQ(f.domobWalls.size() + f.baiduWalls.size() + f.yijifenWalls.size() + f.guomobWalls.size() +
                f.limeiAdViews.size(),
            0u);
}

}  // namespace
}  // namespace pwk
