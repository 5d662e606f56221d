/*
 * Checks how bridge links tapped in a page are sent to offer walls and interstitials. Command
 * names must match case exactly. A wall's show hides the bar with animation before its screen is
 * pushed. Load and preload prepare a client without presenting it. showInterstitial runs the
 * page's qiandaozb() before the Yijifen interstitial shows. Each test records the event or script
 * count before its taps and judges only what came after.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/WallFixture.h"

namespace pwk {
namespace {

using test::AppFixture;
using test::WallFixture;

struct WallDispatch : WallFixture {};

TEST_F(WallDispatch, ShowOfferWallHidesTheBarWithAnimationBeforeTheShow) {
  auto page = pushPage();
  ASSERT_FALSE(host().barHidden);
  const auto events = host().events.size();
  // The userid in the link is kept process-wide in gOfferWallUserId, which is checked below.
  tap(page, "pwkcallback://showOfferWall?union=waps&userid=42");
  // Only events after the recorded count are compared, so the push of the page itself does not
  // count.
  EXPECT_EQ(std::vector<std::string>(host().events.begin() + events, host().events.end()),
            (std::vector<std::string>{"hide bar animated", "push animated"}));
  EXPECT_EQ(Process::current().gOfferWallUserId, "42");
}

TEST_F(WallDispatch, CommandNamesAreExactCase) {
  const auto events = host().events.size();
  // The union keys are valid, so only the case differs, and each of these links must do nothing.
  for (const std::string command :
       {"ShowOfferWall", "loadofferwall", "PreLoadInterstitial", "showinterstitial"}) {
    tap("pwkcallback://" + command + "?union=youmi&userid=1");
  }
  // The wrong-case showinterstitial must not run qiandaozb() in the page either.
  tap("pwkcallback://showinterstitial?union=yijifen");
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(host().events.size(), events);
  EXPECT_EQ(Process::current().gOfferWallUserId, "");
  const auto& scripts = AppFixture::web(root).scripts;
  EXPECT_EQ(std::count(scripts.begin(), scripts.end(), "qiandaozb()"), 0);
}

TEST_F(WallDispatch, LoadAndPreloadPrepareWithoutShowingOrTouchingTheBar) {
  const auto events = host().events.size();
  tap("pwkcallback://loadOfferWall?union=duomob&userid=1");
  tap("pwkcallback://preLoadInterstitial?union=limei");
  // Loading leaves a prepared client held by the root page, yet nothing is presented.
  EXPECT_NE(root->vcDuomob(), nullptr);
  EXPECT_NE(root->vcLimeiInterstitial(), nullptr);
  EXPECT_EQ(host().events.size(), events);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

// Records what the page had been asked to run when the interstitial is shown.
struct ScriptsAtShow : YijifenInterstitial {
  explicit ScriptsAtShow(test::TestWebView& web) : web(web) {}
  void setRootViewController(std::shared_ptr<ViewController>) override {}
  void show() override { seen.push_back(web.scripts); }
  test::TestWebView& web;
  std::vector<std::vector<std::string>> seen;
};

TEST_F(WallDispatch, ShowInterstitialRunsQiandaozbInThePageFirst) {
  // The spy replaces the process's Yijifen interstitial, so a show reaches it.
  auto spy = std::make_shared<ScriptsAtShow>(AppFixture::web(root));
  Process::current().gYijifenInterstitial = spy;
  const auto scripts = AppFixture::web(root).scripts.size();
  tap("pwkcallback://showInterstitial?union=yijifen");
  ASSERT_EQ(spy->seen.size(), 1u);
  // Exactly one script was added before the show, and it is qiandaozb().
  EXPECT_EQ(spy->seen[0].size(), scripts + 1);
  EXPECT_EQ(spy->seen[0].back(), "qiandaozb()");

  // Whatever the network, or none: the page's script runs all the same.
  tap("pwkcallback://showInterstitial");
  EXPECT_EQ(AppFixture::web(root).scripts.back(), "qiandaozb()");
  // With no union, no interstitial shows: the spy still holds a single snapshot.
  EXPECT_EQ(spy->seen.size(), 1u);
}

}  // namespace
}  // namespace pwk
