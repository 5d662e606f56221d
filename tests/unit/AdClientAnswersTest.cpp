#include <gtest/gtest.h>

#include <algorithm>

#include "offerwalls/PWKLimeiViewController.h"
#include "offerwalls/PWKWAPSViewController.h"
#include "tests/support/WallFixture.h"

namespace pwk {
namespace {

using test::WallFixture;

// One row of the WallClose table: a network key and four expected bar states; the key also names
// the generated test.
struct CloseCase {
  std::string key;
  // Whether the bar is hidden right after the close, and once the page has
  // come back on screen (if it does), on the root page and on a pushed page.
  bool rootHiddenAfterClose, pushedHiddenAfterClose;
  bool rootHiddenAtEnd, pushedHiddenAtEnd;
};

// Lets gtest print a failing parameter as its key alone.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.key; }

struct WallClose : WallFixture, testing::WithParamInterface<CloseCase> {
  void showAndClose(const std::shared_ptr<PWKWebViewController>& page, bool expectHiddenAfterClose,
                    bool expectHiddenAtEnd) {
    const auto& c = GetParam();
    // Only an earlier load gives these two clients their listener.
    if (c.key == "adwo" || c.key == "cocounion") tap(page, "pwkcallback://loadOfferWall?union=" + c.key);
    // The same user id each time; only the bar and the screen stack are checked here.
    tap(page, "pwkcallback://showOfferWall?union=" + c.key + "&userid=A");
    // This ad only arrives once the virtual clock passes limeiReadyAfter; without it wallShown
    // would be false.
    if (c.key == "limei") letAdsArrive();
    ASSERT_TRUE(wallShown(c.key, page));
    // Every row needs the bar hidden while the wall is up, so the two later checks measure only
    // what the close and the settling restore.
    EXPECT_TRUE(host().barHidden) << "hidden by the dispatcher";
    standIn(c.key)->close();
    // Read before the loop runs, so queued main-queue work has not happened yet. For "dianle" on a
    // pushed page this is already false, while for "duomob" on the root it is false here and only
    // true after settling.
    EXPECT_EQ(host().barHidden, expectHiddenAfterClose) << "right after the close";
    // Lets the page's reappearance run, after which its own bar rule applies.
    app.t.loop->runUntilIdle();
    EXPECT_EQ(host().barHidden, expectHiddenAtEnd) << "once settled";
    EXPECT_FALSE(wallShown(c.key, page));
    EXPECT_EQ(nav().topViewController(), page);
    EXPECT_TRUE(host().modals.empty());
  }
};

// The root page's rule hides the bar, so most rows expect false after the close and true once
// settled.
TEST_P(WallClose, OnTheRootPage) {
  showAndClose(root, GetParam().rootHiddenAfterClose, GetParam().rootHiddenAtEnd);
}

TEST_P(WallClose, OnAPushedPage) {
  // A second service page, pushed by a link from the root, so the wall opens over a page that can
  // go back.
  auto page = pushPage();
  showAndClose(page, GetParam().pushedHiddenAfterClose, GetParam().pushedHiddenAtEnd);
  // When the bar ends up shown on the pushed page, its navigation item must carry a left view.
  if (!GetParam().pushedHiddenAtEnd) {
    EXPECT_NE(host().shownLeftView, nullptr) << "with its back button";
  }
}

// Walls presented from the page or from the front of the window, pushed or
// presented by it bring the page back on screen, whose own bar rule then
// applies; those laid on the page's view leave the bar as their close answer
// set it.
INSTANTIATE_TEST_SUITE_P(Networks, WallClose,
                         testing::Values(CloseCase{"duomob", false, false, true, false},
                                         CloseCase{"youmi", false, false, true, false},
                                         CloseCase{"dianru", false, false, true, false},
                                         CloseCase{"waps", false, false, true, false},
                                         CloseCase{"yijifen", false, false, true, false},
                                         CloseCase{"miidi", false, false, true, false},
                                         CloseCase{"limei", false, false, true, false},
                                         // Nothing answers the GuoMob wall.
                                         CloseCase{"guomob", true, true, true, false},
                                         CloseCase{"baidu", false, false, true, false},
                                         CloseCase{"winads", true, true, true, false},
                                         // The Adwo dismissal only logs.
                                         CloseCase{"adwo", true, true, true, false},
                                         CloseCase{"cocounion", false, false, false, false},
                                         // The page's own rule, at once.
                                         CloseCase{"dianle", true, false, true, false}),
                         [](const auto& info) { return info.param.key; });

// A plain fixture; count tallies the exact matches of an item in a string list.
struct Answers : WallFixture {
  long count(const std::vector<std::string>& list, const std::string& item) {
    return std::count(list.begin(), list.end(), item);
  }
};

TEST_F(Answers, EitherDomobOrBaiduClosingDropsBothAfterClearingTheDomobListener) {
  // The same scenario twice, once per reporting wall; each pass loads both walls again, so the
  // factory lists' last entries are the fresh ones.
  for (const std::string reporter : {"domob", "baidu"}) {
    tap("pwkcallback://loadOfferWall?union=duomob&userid=A");
    tap("pwkcallback://loadOfferWall?union=baidu&userid=A");
    auto domob = walls().factory->domobWalls.back().lock();
    auto baidu = walls().factory->baiduWalls.back().lock();
    if (reporter == "domob") {
      domob->reportClosed();
    } else {
      baidu->reportClosed();
    }
    // A close report from either wall clears both walls the page holds.
    EXPECT_EQ(root->vcDuomob(), nullptr) << reporter;
    EXPECT_EQ(root->vcBaiduAdWall(), nullptr) << reporter;
    EXPECT_EQ(host().events.back(), "show bar");
    // The cleared Domob wall no longer reaches the page.
    const auto events = host().events.size();
    // A second report from the old wall must add no host event: the page no longer listens to it.
    domob->reportClosed();
    EXPECT_EQ(host().events.size(), events) << reporter;
  }
}

// Close reports from walls the page does not hold, or holds no longer, still show the bar and
// touch nothing else.
TEST_F(Answers, ACloseReportWithNothingHeldOnlyShowsTheBar) {
  tap("pwkcallback://loadOfferWall?union=duomob&userid=A");
  tap("pwkcallback://loadOfferWall?union=yijifen&userid=A");
  tap("pwkcallback://loadOfferWall?union=youmi&userid=A");
  auto domob = walls().factory->domobWalls.back().lock();
  auto yijifen = walls().factory->yijifenWalls.back().lock();
  const auto events = host().events.size();
  yijifen->reportClosed();
  EXPECT_EQ(root->vcYijifen(), nullptr);
  EXPECT_NE(root->vcDuomob(), nullptr) << "the Yijifen close drops only its own wall";
  yijifen->reportClosed();
  // The delegate is passed as a weak pointer, so the client never owns the page.
  walls().miidi->showAppOffers(*root, std::weak_ptr<MiidiDelegate>(root));
  walls().miidi->reportDismissed();
  walls().dianru->initializeWithDelegate(std::weak_ptr<DianRuDelegate>(root));
  walls().dianru->reportClosed();
  // Four shows: two Yijifen reports, one Miidi dismissal, one DianRu close.
  EXPECT_EQ(std::count(host().events.begin() + events, host().events.end(), "show bar"), 4);
  EXPECT_TRUE(root->youmiLoaded()) << "close answers leave the flags";
  EXPECT_NE(root->vcDuomob(), nullptr);
  EXPECT_TRUE(app.t.log->lines.empty());
}

// Loading, points, score and toggle reports are accepted but show or hide no bar, keep the held
// walls and log nothing.
TEST_F(Answers, LoadingPointsAndToggleReportsAreAcceptedAndChangeNothing) {
  for (const std::string key : {"duomob", "dianru", "miidi", "guomob", "dianle", "adwo"}) {
    tap("pwkcallback://loadOfferWall?union=" + key + "&userid=A");
  }
  tap("pwkcallback://showOfferWall?union=dianle&userid=A");
  const auto events = host().events.size();
  const auto domob = root->vcDuomob();
  auto& f = *walls().factory;
  f.domobWalls.back().lock()->reportDidStartLoad();
  f.domobWalls.back().lock()->reportDidFinishLoad();
  f.domobWalls.back().lock()->reportDidFailLoad("offline");
  walls().dianru->reportSpentScore(true);
  walls().dianru->reportScore(120);
  walls().miidi->showAppOffers(*root, std::weak_ptr<MiidiDelegate>(root));
  walls().miidi->reportToggle(true);
  walls().miidi->reportToggleFailed("offline");
  f.guomobWalls.back().lock()->reportLoaded();
  walls().dianjoy->reportPoints(30);
  for (int code :
       {AdwoClient::kEventPointsConsumed, AdwoClient::kEventPointsRefreshed, AdwoClient::kEventSummary}) {
    walls().adwo->fireEvent(code);
  }
  // Any event naming the bar counts, so a hide would fail this as surely as a show.
  EXPECT_EQ(std::count_if(host().events.begin() + events, host().events.end(),
                          [](const std::string& e) { return e.find("bar") != std::string::npos; }),
            0);
  EXPECT_EQ(root->vcDuomob(), domob);
  EXPECT_TRUE(root->dianruLoaded() && root->miidiLoaded() && root->dianjoyLoaded());
  EXPECT_TRUE(app.t.log->lines.empty());
}

TEST_F(Answers, AdwoLoginAndDismissalOnlyLog) {
  tap("pwkcallback://loadOfferWall?union=adwo&userid=A");
  tap("pwkcallback://showOfferWall?union=adwo&userid=A");
  const auto events = host().events.size();
  // One moment lets the wall list load, which reports the successful login.
  app.t.loop->advance(walls().record->moment);  // the wall list loads
  // The error the next list load reports; both values reach the log unchanged.
  walls().adwo->nextListError = -3;
  walls().adwo->showOfferWall(config::adwoPublishId(), *root);
  app.t.loop->advance(walls().record->moment);
  walls().adwo->nextListError = 2147483647;
  walls().adwo->showOfferWall(config::adwoPublishId(), *root);
  app.t.loop->advance(walls().record->moment);
  // The dismissal only logs, so the bar stays as the show left it.
  walls().adwo->close();
  app.t.loop->runUntilIdle();
  EXPECT_EQ(app.t.log->lines,
            (std::vector<std::string>{"Login successfully!", "Login failed, because -3",
                                      "Login failed, because 2147483647", "I know, the wall is dismissed!"}));
  // The dismissal touched no bar; only the page's reappearance did.
  EXPECT_EQ(std::count(host().events.begin() + events, host().events.end(), "show bar"), 0);
  EXPECT_TRUE(host().barHidden);
}

// Every load registers the page again; the client keeps one target per event,
// the page that loaded last, so a report is answered once however many loads
// came before.
TEST_F(Answers, AdwoAnswersOnceTheLatestPageToLoadIt) {
  // Three loads on the root and a fourth on a pushed page; the expected log still has one login
  // line and one dismissal line.
  for (int i = 0; i < 3; ++i) tap("pwkcallback://loadOfferWall?union=adwo&userid=A");
  auto page = pushPage();
  tap(page, "pwkcallback://loadOfferWall?union=adwo&userid=B");
  tap(page, "pwkcallback://showOfferWall?union=adwo&userid=B");
  app.t.loop->advance(walls().record->moment);
  walls().adwo->close();
  app.t.loop->runUntilIdle();
  EXPECT_EQ(app.t.log->lines,
            (std::vector<std::string>{"Login successfully!", "I know, the wall is dismissed!"}));
}

// The load and query reports arrive only after one moment on the virtual clock.
TEST_F(Answers, PunchBoxLogsItsLoadAndQueryAndShowsTheBarTwiceOnClose) {
  tap("pwkcallback://loadOfferWall?union=cocounion&userid=A");
  EXPECT_TRUE(app.t.log->lines.empty()) << "the reports come a moment later";
  app.t.loop->advance(walls().record->moment);
  EXPECT_EQ(app.t.log->lines, (std::vector<std::string>{"pb successfully!", "pb successfully!"}));
  // A failing query still logs a line, the third.
  walls().punchbox->reportQueryResult(-1, "no network");
  EXPECT_EQ(app.t.log->lines.size(), 3u) << "whatever the result or error";

  tap("pwkcallback://showOfferWall?union=cocounion&userid=A");
  const auto screen = walls().punchbox->screen();
  const auto events = host().events.size();
  // The close shows the bar twice in a row, with no other host event between.
  walls().punchbox->close();
  EXPECT_EQ(std::vector<std::string>(host().events.begin() + events, host().events.end()),
            (std::vector<std::string>{"show bar", "show bar"}));
  // The wall's screen is removed from the page's view rather than popped or dismissed.
  EXPECT_EQ(screen->view()->superview(), nullptr) << "taken off the page's view";
}

TEST_F(Answers, YouMiLogsItsShowAndDismissalAndKeepsItsFlag) {
  // The show report is delayed; nothing is logged until the clock advances by one moment.
  tap("pwkcallback://showOfferWall?union=youmi&userid=A");
  EXPECT_TRUE(app.t.log->lines.empty());
  app.t.loop->advance(walls().record->moment);
  EXPECT_EQ(app.t.log->lines, std::vector<std::string>{"有米积分墙已显示"});
  walls().youmi->close();
  EXPECT_EQ(app.t.log->lines, (std::vector<std::string>{"有米积分墙已显示", "有米积分墙已退出"}));
  // The second-last event: the bar is shown unanimated before the dismissal, which is animated.
  EXPECT_EQ(host().events.end()[-2], "show bar") << "not animated, whatever the page wants";
  EXPECT_EQ(host().events.back(), "dismiss animated");
  EXPECT_TRUE(root->youmiLoaded());
  // A repeated close does nothing more.
  walls().youmi->close();
  walls().youmi->reportDismissed();
  EXPECT_EQ(app.t.log->lines.size(), 2u);
}

TEST_F(Answers, QuestionsAreAnsweredWithTheirValues) {
  tap("pwkcallback://loadOfferWall?union=dianru&userid=A");
  tap("pwkcallback://loadOfferWall?union=miidi&userid=B");
  // DianRu asks now: the latest request's user id, of any network.
  tap("pwkcallback://showOfferWall?union=dianru&userid=C");
  // The latest request carries no user id, so the page's answer to the next DianRu question would
  // be empty.
  tap("pwkcallback://loadOfferWall?union=miidi");
  EXPECT_EQ(root->dianruUserId(), std::nullopt);
  // Each question is recorded once with the id it got: A from the first load and C from the show.
  EXPECT_EQ(count(calls(), "dianru.asked 5A1D09C2E84B7F36 A"), 1);
  EXPECT_EQ(count(calls(), "dianru.asked 5A1D09C2E84B7F36 C"), 1);

  tap("pwkcallback://showOfferWall?union=baidu");
  // The first Baidu wall made is asked once and answered with the values recorded here.
  EXPECT_EQ(count(calls(), "baidu#1.asked debug debug"), 1);

  tap("pwkcallback://loadOfferWall?union=winads");
  EXPECT_EQ(root->winadsDeveloperId(), config::winadsDeveloperId());

  tap("pwkcallback://preLoadInterstitial?union=limei");
  auto ad = walls().factory->limeiAdViews.back().lock();
  // A preloaded interstitial asks for the root as presenter; the wall's own ad view asks for the
  // Limei screen.
  EXPECT_EQ(ad->askPresentingViewController(), root);
  tap("pwkcallback://loadOfferWall?union=limei");
  EXPECT_EQ(std::static_pointer_cast<LimeiAdViewStandIn>(root->vcLimei()->adView_AdWall())
                ->askPresentingViewController(),
            root->vcLimei());
}

TEST_F(Answers, OneDianJoyNoticeEndsEveryRegistrationOfThePage) {
  auto page = pushPage();
  tap(page, "pwkcallback://showOfferWall?union=dianle&userid=A");
  // Called directly to register the page a second time without a tap.
  walls().dianjoy->showOfferWall(*page);  // as a second show would register again
  tap(page, "pwkcallback://showOfferWall?union=dianle&userid=A");
  const auto events = host().events.size();
  walls().dianjoy->postWillClose();
  // Three registrations, yet one notice shows the bar once.
  EXPECT_EQ(std::count(host().events.begin() + events, host().events.end(), "show bar"), 1);
  EXPECT_TRUE(page->dianjoyLoaded());
  walls().dianjoy->postWillClose();
  // The notice ended every registration, so a second one adds no event.
  EXPECT_EQ(host().events.size(), events + 1) << "no registration is left";
}

TEST_F(Answers, TheWapsNoticeReachesEveryLiveHostScreenOnce) {
  auto page = pushPage();
  // The root makes its own host screen, which is never pushed but still listens.
  tap(root, "pwkcallback://loadOfferWall?union=waps&userid=A");  // never pushed
  tap(page, "pwkcallback://showOfferWall?union=waps&userid=B");
  ASSERT_EQ(nav().topViewController(), page->vcWaps());
  walls().waps->postOfferClosed();
  app.t.loop->runUntilIdle();
  // The notice reaches both screens, yet only the pushed one pops, leaving the page on top.
  EXPECT_EQ(nav().topViewController(), page) << "one pop, by the pushed screen";
  EXPECT_FALSE(host().barHidden);
  const auto events = host().events.size();
  walls().waps->postOfferClosed();
  // Each screen ended its registration on the first notice.
  EXPECT_EQ(host().events.size(), events) << "both ended their registration";
  EXPECT_EQ(nav().viewControllers().size(), 2u);
}

TEST_F(Answers, HostScreensShowTheBarAndPopInTheirOwnOrders) {
  struct Case {
    std::string key;
    std::vector<std::string> events;
  };
  // The order of the bar show and the pop differs by key.
  const Case cases[] = {{"waps", {"show bar", "pop animated"}}, {"limei", {"pop animated", "show bar"}}};
  for (const auto& c : cases) {
    tap("pwkcallback://showOfferWall?union=" + c.key + "&userid=A");
    // Needed for the Limei ad to arrive before the close; for "waps" it only advances the clock.
    letAdsArrive();
    const auto events = host().events.size();
    standIn(c.key)->close();
    EXPECT_EQ(std::vector<std::string>(host().events.begin() + events, host().events.end()), c.events)
        << c.key;
    // Settles the pop before the next case so its event count starts clean.
    app.t.loop->runUntilIdle();
  }
}

TEST_F(Answers, ReleasedListenersHearNothingAndAreNotKeptAlive) {
  auto page = pushPage();
  // The DianJoy wall leaves without its notice; the registration stays.
  tap(page, "pwkcallback://showOfferWall?union=dianle&userid=A");
  // The wall leaves without posting its close notice, so the page stays registered.
  walls().dianjoy->screen()->withdrawFromPresentation(false);
  app.t.loop->runUntilIdle();
  tap(page, "pwkcallback://loadOfferWall?union=adwo&userid=A");
  tap(page, "pwkcallback://loadOfferWall?union=cocounion&userid=A");
  tap(page, "pwkcallback://loadOfferWall?union=dianru&userid=A");
  tap(page, "pwkcallback://loadOfferWall?union=waps&userid=A");
  tap(page, "pwkcallback://preLoadInterstitial?union=yijifen");
  tap(page, "pwkcallback://preLoadInterstitial?union=limei");
  auto interstitial = walls().factory->yijifenInterstitials.back().lock();
  auto limei = walls().factory->limeiAdViews.back().lock();
  const std::weak_ptr<PWKWAPSViewController> waps = page->vcWaps();
  const std::weak_ptr<PWKWebViewController> weak = page;
  // The back button pops the page; dropping the test's reference then leaves only what the clients
  // might hold.
  page->onBackButtonClicked();
  page.reset();
  app.t.loop->runUntilIdle();
  // An expired weak pointer proves no client or host screen keeps a strong reference.
  ASSERT_TRUE(weak.expired()) << "no client keeps the page alive";
  EXPECT_TRUE(waps.expired());

  const auto events = host().events.size();
  // Every client now reports as if the page were still there.
  walls().adwo->fireEvent(AdwoClient::kEventLogin);
  walls().adwo->fireEvent(AdwoClient::kEventDismissed);
  walls().dianjoy->postWillClose();
  walls().waps->postOfferClosed();
  walls().punchbox->reportLoaded();
  walls().dianru->reportClosed();
  interstitial->reportShown(true);
  interstitial->reportClosed();
  limei->becomeReady();
  EXPECT_EQ(limei->askPresentingViewController(), nullptr);
  // Lets any delayed answers fire before the final checks.
  app.t.loop->advance(10);
  // Nothing was logged, no host event was added, and the root stays on top.
  EXPECT_TRUE(app.t.log->lines.empty());
  EXPECT_EQ(host().events.size(), events);
  EXPECT_EQ(nav().topViewController(), root);
}

}  // namespace
}  // namespace pwk
