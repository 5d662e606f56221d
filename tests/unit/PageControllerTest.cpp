/*
 * Drives PWKWebViewController through the test platform's fake device, UI host, run loop and web
 * view, checking its layout, navigation bar, prepared walls, refresh controls and release. Each
 * test builds its state with FreshProcess or AppFixture and sets device or host values first, then
 * asks for the view, because layout and bar choices are made when the view is built. Pushes, pops
 * and finished loads are queued on the virtual loop, so the checks on them come after
 * runUntilIdle. Weak pointers taken before the test's own references are reset show whether
 * anything the page handed out still keeps it alive.
 */
#include <gtest/gtest.h>

#include "offerwalls/PWKLimeiViewController.h"
#include "offerwalls/PWKWAPSViewController.h"
#include "platform/PullToRefreshView.h"
#include "tests/support/AppFixture.h"

namespace pwk {
namespace {

using test::AppFixture;
using test::FreshProcess;
using test::TestWebView;

// One row of the layout table: the OS version string the fake device reports, whether the page
// asks for a bar, and whether that pair must give the full-screen layout.
struct LayoutCase {
  std::string os;
  bool wantNavigationBar;
  bool fullScreen;
};

class PageLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(PageLayout, ChosenByOSVersionAndBar) {
  const auto& c = GetParam();
  FreshProcess p;
  // Set before the page's view is first asked for, since the layout is chosen when the view is
  // built.
  p.t.device->version = c.os;
  auto page = std::make_shared<PWKWebViewController>();
  page->setUrl("http://m.example/x");
  page->setWantNavigationBar(c.wantNavigationBar);
  auto view = page->view();
  auto web = page->webView();
  // Full screen: the page's view is a white container holding the web view over the whole screen,
  // with a light gray strip added after it so it lies on top. Otherwise the web view is the view
  // itself, fills the application frame, and there is no strip.
  if (c.fullScreen) {
    EXPECT_NE(view, web);
    EXPECT_EQ(view->frame(), p.t.device->screenBounds());
    EXPECT_EQ(view->backgroundColor(), Color::white());
    EXPECT_EQ(web->frame(), p.t.device->screenBounds());
    ASSERT_EQ(view->subviews().size(), 2u);
    EXPECT_EQ(view->subviews()[0], web);
    EXPECT_EQ(view->subviews()[1], page->topCover());  // above the web view
    // A 20-point strip across the 320-wide screen, which is why the refresh band starts at 20 in
    // this layout and at 0 in the other.
    EXPECT_EQ(page->topCover()->frame(), (Rect{0, 0, 320, 20}));
    EXPECT_EQ(page->topCover()->backgroundColor(), Color::lightGray());
    // The refresh control's band comes down below the strip.
    EXPECT_EQ(page->refreshControl()->bandTop(), 20);
  } else {
    EXPECT_EQ(view, web);
    EXPECT_EQ(web->frame(), p.t.device->applicationFrame());
    EXPECT_EQ(page->topCover(), nullptr);
    EXPECT_EQ(page->refreshControl()->bandTop(), 0);
  }
  // Both layouts give the web view the tag 999.
  EXPECT_EQ(web->tag(), 999);
}

// Versions 7.0, 7.1.2 and 12 without a bar are full screen; 7.0 with a bar, 6.1.3 and 5.1 are not.
// The "12" row shows that versions compare by number and not as text, since as text "12" would
// sort below "7.0".
INSTANTIATE_TEST_SUITE_P(Table, PageLayout,
                         testing::Values(LayoutCase{"7.0", false, true}, LayoutCase{"7.1.2", false, true},
                                         LayoutCase{"12", false, true}, LayoutCase{"7.0", true, false},
                                         LayoutCase{"6.1.3", false, false}, LayoutCase{"5.1", true, false}));

TEST(PageBar, NewSystemsTintTheBarOldOnesUseTheImage) {
  for (bool tintable : {true, false}) {
    // A fresh fixture on each pass, so the tintable flag is already set when launch styles the
    // bar.
    AppFixture app;
    app.t.ui->host.bar.tintable = tintable;
    app.launch();
    const auto& bar = app.t.ui->host.bar;
    // A tintable bar gets an opaque tint, computed here as 225, 47 and 47 over 255, and a 21-point
    // white title font with no image. Otherwise only the background image is set and no tint.
    if (tintable) {
      EXPECT_EQ(bar.barTintColor, (Color{225.0 / 255, 47.0 / 255, 47.0 / 255, 1}));
      EXPECT_EQ(bar.translucent, false);
      EXPECT_EQ(bar.titleTextAttributes, (TitleTextAttributes{"Helvetica Neue", 21, Color::white()}));
      EXPECT_EQ(bar.backgroundImage, std::nullopt);
    } else {
      EXPECT_EQ(bar.backgroundImage, "navbg.png");
      EXPECT_EQ(bar.barTintColor, std::nullopt);
    }
  }
}

TEST(PageBar, RootHidesTheBarPushedPageShowsItWithABackButtonThatPops) {
  AppFixture app;
  app.launchOnline();
  EXPECT_TRUE(app.t.ui->host.barHidden);
  EXPECT_TRUE(app.delegate->mainNavigation()->isNavigationBarHidden());

  // A clicked link is pushed as a new page instead of being loaded in place.
  AppFixture::web(app.page(0)).navigate("http://m.example/next", NavigationType::LinkClicked);
  app.t.loop->runUntilIdle();
  auto pushed = app.top();
  ASSERT_NE(pushed, app.page(0));
  EXPECT_FALSE(app.t.ui->host.barHidden);
  // The system back button is hidden and a custom 60 by 22 button is shown in its place.
  EXPECT_TRUE(app.t.ui->host.shownHidesBackButton);
  auto back = std::dynamic_pointer_cast<Button>(app.t.ui->host.shownLeftView);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->frame(), (Rect{0, 0, 60, 22}));
  EXPECT_EQ(back->style().backgroundImage, "back.png");
  EXPECT_EQ(back->style().titleFontSize, 14);
  EXPECT_EQ(back->style().titleColor, (Color{243.0 / 255, 173.0 / 255, 127.0 / 255, 1}));

  std::weak_ptr<PWKWebViewController> weakPushed = pushed;
  // The test's reference to the pushed page is dropped before the pop, so only what the page's own
  // objects hold could keep it alive.
  pushed.reset();
  // Tapping the button pops the page, and the root page hides the bar again when it reappears.
  back->sendAction();
  app.t.loop->runUntilIdle();
  EXPECT_EQ(app.delegate->mainNavigation()->viewControllers().size(), 1u);
  EXPECT_EQ(app.t.ui->host.events.back(), "hide bar");
  // The button and the host's copy of it are dropped too, so that the expiry check sees only what
  // is left in the page's own objects.
  back.reset();
  app.t.ui->host.shownLeftView.reset();
  EXPECT_TRUE(weakPushed.expired()) << "a popped page is released";
}

TEST(PageBar, OutsideANavigationControllerNothingHappens) {
  FreshProcess p;
  auto page = std::make_shared<PWKWebViewController>();
  page->setWantNavigationBar(true);
  page->view();
  // With no navigation controller around the page, this call records no host events and sets no
  // left view.
  page->setNavigationBar();
  EXPECT_TRUE(p.t.ui->host.events.empty());
  EXPECT_EQ(page->navigationItem().leftBarButtonView(), nullptr);
}

TEST(PagePreparedState, ComingOnScreenDropsEveryWallButWinads) {
  AppFixture app;
  app.launchOnline();
  auto root = app.page(0);
  auto& made = *app.t.walls.factory;
  root->setVcDuomob(made.makeDomobOfferWall("p", "u"));
  root->setVcYijifen(made.makeYijifenWall());
  root->setVcLimei(PWKLimeiViewController::create());
  root->setVcGuomo(made.makeGuoMobWall("g"));
  root->setVcBaiduAdWall(made.makeBaiduWall());
  root->setVcWaps(PWKWAPSViewController::create());
  root->setVcLimeiInterstitial(made.makeLimeiAdView("l"));
  auto winads = made.makeWinadsWall();
  root->setVcWinads(winads);
  // Together with the wall setters above, these flags are the prepared state that a reappearance
  // must clear.
  root->setYoumiLoaded(true);
  root->setDianruLoaded(true);
  root->setMiidiLoaded(true);
  root->setDianjoyLoaded(true);

  // A page pushed above it and popped again uncovers it.
  AppFixture::web(root).navigate("http://m.example/next", NavigationType::LinkClicked);
  // A push and then a pop, so the root page comes on screen again.
  app.t.loop->runUntilIdle();
  app.delegate->mainNavigation()->popViewControllerAnimated(true);
  app.t.loop->runUntilIdle();

  // Every prepared wall except the winads one is dropped, and all four loaded flags are cleared.
  EXPECT_FALSE(root->vcDuomob() || root->vcYijifen() || root->vcLimei() || root->vcGuomo() ||
               root->vcBaiduAdWall() || root->vcWaps() || root->vcLimeiInterstitial());
  EXPECT_EQ(root->vcWinads(), winads);
  EXPECT_FALSE(root->youmiLoaded() || root->dianruLoaded() || root->miidiLoaded() || root->dianjoyLoaded());
}

TEST(PageRefresh, RefreshControlReloadsUrlAndFinishedLoadStampsIt) {
  AppFixture app;
  app.launchOnline();
  auto root = app.page(0);
  auto& web = AppFixture::web(root);
  auto control = root->refreshControl();
  ASSERT_TRUE(control);
  // The control is attached to the page's current scroll view.
  EXPECT_EQ(control->superview(), root->currentScrollView().get());
  EXPECT_EQ(control->title(), "释放开始刷新");

  // In-place navigation, then a pull: url is loaded again, not what is shown.
  web.navigate("http://m.example/elsewhere", NavigationType::Other);
  // Even though the web view now shows another address, the pull sends a new request for the
  // page's url.
  control->userPulled();
  EXPECT_EQ(web.loads.back().kind, TestWebView::Load::Request);
  EXPECT_EQ(web.loads.back().url, root->url());
  EXPECT_TRUE(control->isRefreshing());

  // A failed load leaves the control refreshing; only a finished load ends it and stamps its title
  // with the virtual clock's time in medium date-time form.
  web.failLoad(Error::kCannotConnectToHost);
  EXPECT_TRUE(control->isRefreshing()) << "a failure does not end the refresh";
  web.finishLoad();
  app.t.loop->runUntilIdle();
  EXPECT_FALSE(control->isRefreshing());
  EXPECT_EQ(control->title(), "最后更新: " + app.t.loop->formatMediumDateTime(app.t.loop->now()));
}

TEST(PageRefresh, WithoutRefreshControlThePullViewReloadsThePageShownNow) {
  FreshProcess p;
  // With no refresh control class, the page falls back to a PullToRefreshView.
  p.t.ui->refreshControlClass = false;
  p.t.device->version = "5.1";
  auto page = std::make_shared<PWKWebViewController>();
  page->setUrl("http://m.example/home");
  page->view();
  auto& web = static_cast<TestWebView&>(*page->webView());
  auto scroll = page->currentScrollView();
  // The fallback view is found by its tag, 998, on the web view.
  auto pull = std::dynamic_pointer_cast<PullToRefreshView>(web.viewWithTag(998));
  ASSERT_TRUE(pull);
  EXPECT_EQ(page->refreshControl(), nullptr);
  EXPECT_EQ(pull->statusText(), "下拉刷新...");

  web.mainDocument = "http://m.example/shown-now";
  // Pulling down gives negative offsets. At -30 and -40 the view stays idle and at -70 and -80 it
  // is pulling, so the threshold lies between 40 and 70 points.
  scroll->userDragged(-30);
  EXPECT_EQ(pull->state(), PullToRefreshView::State::Idle);
  scroll->userDragged(-70);
  EXPECT_EQ(pull->state(), PullToRefreshView::State::Pulling);
  EXPECT_EQ(pull->statusText(), "释放开始刷新...");
  // Crossing into Pulling plays the first sound, and only once.
  EXPECT_EQ(p.t.sounds->played, std::vector<std::string>{"psst1.wav"});
  scroll->userDragged(-40);
  EXPECT_EQ(pull->state(), PullToRefreshView::State::Idle) << "back above the threshold";
  scroll->userDragged(-80);
  // Releasing while Pulling starts loading: a 60-point inset holds the view open, and the web view
  // reloads the document it shows now instead of the page's url.
  scroll->userEndedDragging();
  EXPECT_EQ(pull->state(), PullToRefreshView::State::Loading);
  EXPECT_EQ(pull->statusText(), "正在加载...");
  EXPECT_EQ(scroll->contentInsetTop(), 60);
  ASSERT_EQ(web.loads.back().kind, TestWebView::Load::Reload);
  EXPECT_EQ(web.loads.back().url, "http://m.example/shown-now");

  // The clock moves on 5 seconds before the load finishes, so the stamp below must use the later
  // time.
  p.t.loop->advance(5);
  web.finishLoad();
  p.t.loop->runUntilIdle();
  EXPECT_EQ(pull->state(), PullToRefreshView::State::Idle);
  // A finished load sets the view back to Idle, removes the inset and plays the pop sound.
  EXPECT_EQ(scroll->contentInsetTop(), 0);
  EXPECT_EQ(p.t.sounds->played.back(), "pop.wav");
  EXPECT_EQ(pull->lastUpdatedText(), "最后更新: " + p.t.loop->formatMediumDateTime(p.t.loop->now()));
}

// The engine, the composer and the page's controls may all report after a
// popped page has gone. Nothing of theirs may keep it alive, and what they
// report then must reach nothing.
TEST(PageTeardown, APoppedPageIsReleasedAndLaterReportsReachNothing) {
  AppFixture app;
  app.launchOnline();
  auto nav = app.delegate->mainNavigation();
  AppFixture::web(app.page(0)).navigate("http://m.example/next", NavigationType::LinkClicked);
  app.t.loop->runUntilIdle();
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  auto page = app.top();
  auto web = std::static_pointer_cast<TestWebView>(page->webView());
  auto control = page->refreshControl();
  ASSERT_TRUE(control);

  web->finishLoad();    // the title is asked for; the answer is still on its way
  page->sendSMS("hi");  // the composer is still open
  std::weak_ptr<PWKWebViewController> weak = page;
  // The test drops its own reference before the pop, so once the loop has run only leaked
  // references could keep the page alive.
  page.reset();
  nav->popViewControllerAnimated(false);
  app.t.loop->runUntilIdle();
  EXPECT_TRUE(weak.expired()) << "something still holds the popped page";

  // Counted here so that the check below allows exactly one more load.
  const auto loads = web->loads.size();
  // After the page is gone, the composer finishes with result 2, the control is pulled and a link
  // is tapped. None of these may raise an alert, dismiss the composer, push a page or start a
  // refresh load.
  app.t.messageComposer->finish(2);
  control->userPulled();
  web->navigate("http://m.example/tapped", NavigationType::LinkClicked);
  app.t.loop->runUntilIdle();
  EXPECT_TRUE(app.t.alerts->plain.empty()) << "the composer's failure reached a released page";
  EXPECT_TRUE(app.t.messageComposer->dismissals.empty());
  EXPECT_EQ(nav->viewControllers().size(), 1u) << "a released page pushed the tapped link";
  ASSERT_EQ(web->loads.size(), loads + 1) << "only the engine's own load in place, no refresh";
  EXPECT_EQ(web->loads.back().url, "http://m.example/tapped");
}

}  // namespace
}  // namespace pwk
