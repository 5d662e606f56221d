#include <gtest/gtest.h>

#include "tests/support/WallFixture.h"

namespace pwk {
namespace {

using test::WallFixture;

struct Interstitial : WallFixture {
  std::shared_ptr<YijifenInterstitialStandIn> yijifen() {
    auto& made = walls().factory->yijifenInterstitials;
    return made.empty() ? nullptr : made.back().lock();
  }
  std::shared_ptr<LimeiAdViewStandIn> limei() {
    auto& made = walls().factory->limeiAdViews;
    return made.empty() ? nullptr : made.back().lock();
  }
  // Counts how many times the channel setting was applied, which is how the tests count how often
  // the yijifen settings were made.
  long settingsMade() { return std::count(calls().begin(), calls().end(), "yijifen.setChannel app store"); }
};

TEST_F(Interstitial, YijifenPictureFrameFollowsIdiomAndOrientation) {
  using O = InterfaceOrientation;
  struct Case {
    Idiom idiom;
    O orientation;
    Rect picture;
    std::string text;
  };
  // Both portrait orientations share one frame and both landscape ones share another. On a phone,
  // landscape swaps every coordinate: {20,70,270,300} becomes {70,20,300,270}. On a pad, only the
  // sizes differ between the two frames.
  const Case cases[] = {
      {Idiom::Phone, O::Portrait, {20, 70, 270, 300}, "Portrait"},
      {Idiom::Phone, O::PortraitUpsideDown, {20, 70, 270, 300}, "Portrait"},
      {Idiom::Phone, O::LandscapeLeft, {70, 20, 300, 270}, "Landscape"},
      {Idiom::Phone, O::LandscapeRight, {70, 20, 300, 270}, "Landscape"},
      {Idiom::Pad, O::Portrait, {80, 260, 540, 600}, "Portrait"},
      {Idiom::Pad, O::PortraitUpsideDown, {80, 260, 540, 600}, "Portrait"},
      {Idiom::Pad, O::LandscapeLeft, {250, 100, 600, 540}, "Landscape"},
      {Idiom::Pad, O::LandscapeRight, {250, 100, 600, 540}, "Landscape"},
  };
  for (const auto& c : cases) {
    // Clearing the global each round makes every tap prepare a new interstitial; otherwise the
    // first one would be kept, as the next test shows.
    Process::current().gYijifenInterstitial.reset();
    app.t.device->idiom = c.idiom;
    app.t.device->orientation = c.orientation;
    tap("pwkcallback://preLoadInterstitial?union=yijifen");
    auto made = yijifen();
    ASSERT_TRUE(made);
    EXPECT_EQ(Process::current().gYijifenInterstitial, made);
    EXPECT_EQ(made->pictureFrame, c.picture) << static_cast<int>(c.orientation);
    EXPECT_EQ(made->orientation, c.text);
    EXPECT_EQ(made->frame, (Rect{0, 0, 320, 568})) << "the bounds of the page's view";
  }
}

TEST_F(Interstitial, YijifenIsMadeOnceWithTheSettingsOfTheOfferWallUserId) {
  tap("pwkcallback://preLoadInterstitial?union=yijifen&userid=X");
  // The settings come first, then the developer id and cooperation info taken from the offer wall
  // user id, which is empty here. Last comes the interstitial, made with the page bounds, the
  // picture frame and the orientation text.
  EXPECT_EQ(callsSince(0), (std::vector<std::string>{
                               "yijifen.setAppId " + config::yijifenAppId(),
                               "yijifen.setDeveloperId " + config::yijifenDeveloperId(),
                               "yijifen.setAppKey " + config::yijifenAppKey(), "yijifen.setChannel app store",
                               "yijifen.setDeveloperId ", "yijifen.setCooperationInfo ",
                               "yijifenInterstitial.init 0,0,320,568 20,70,270,300 Portrait set"}));
  EXPECT_EQ(walls().yijifenSettings->developerId, "")
      << "no wall request yet: the empty text, never the parameter";
  EXPECT_EQ(Process::current().gOfferWallUserId, "");
  const auto made = Process::current().gYijifenInterstitial;

  // Another preparation, even from another page in another orientation, does nothing at all.
  auto page = pushPage();
  app.t.device->orientation = InterfaceOrientation::LandscapeLeft;
  // Turning the device before the second preparation would change the frame if anything were
  // remade; an unchanged call count shows nothing was.
  const auto before = calls().size();
  tap(page, "pwkcallback://preLoadInterstitial?union=yijifen");
  EXPECT_EQ(calls().size(), before);
  EXPECT_EQ(Process::current().gYijifenInterstitial, made);

  // Shown over the second page's navigation, with the first page's geometry.
  tap(page, "pwkcallback://showInterstitial?union=yijifen");
  EXPECT_EQ(callsSince(before), (std::vector<std::string>{"yijifenInterstitial.setRootViewController set",
                                                          "yijifenInterstitial.show"}));
  auto screen = yijifen()->screen();
  ASSERT_TRUE(screen);
  // The interstitial is added to the second page's view but keeps the portrait frame it was made
  // with.
  EXPECT_EQ(screen->view()->superview(), page->view().get());
  EXPECT_EQ(screen->view()->frame(), (Rect{20, 70, 270, 300}));

  // Closed, it leaves; the next show asks the same interstitial again.
  yijifen()->close();
  // Closing removes its view, yet the global still holds the same object for the next show.
  EXPECT_EQ(screen->view()->superview(), nullptr);
  tap(page, "pwkcallback://showInterstitial?union=yijifen");
  EXPECT_EQ(Process::current().gYijifenInterstitial, made);
  EXPECT_TRUE(yijifen()->onScreen());
}

TEST_F(Interstitial, WithoutAFrameForTheOrientationNothingIsMadeButTheSettingsAre) {
  // Unknown has no picture frame, so each attempt applies the settings again but makes no
  // interstitial: two taps give a count of 2 and a null global.
  app.t.device->orientation = InterfaceOrientation::Unknown;
  tap("pwkcallback://showInterstitial?union=yijifen");
  EXPECT_EQ(settingsMade(), 1);
  EXPECT_EQ(Process::current().gYijifenInterstitial, nullptr);
  EXPECT_EQ(yijifen(), nullptr);
  tap("pwkcallback://preLoadInterstitial?union=yijifen");
  EXPECT_EQ(settingsMade(), 2) << "every try makes them again";
  app.t.device->orientation = InterfaceOrientation::Portrait;
  tap("pwkcallback://showInterstitial?union=yijifen");
  EXPECT_EQ(settingsMade(), 3);
  ASSERT_TRUE(yijifen());
  EXPECT_TRUE(yijifen()->onScreen()) << "prepared and shown in one step";
}

TEST_F(Interstitial, TheYijifenDeveloperIdIsTheLatestWallRequestsUserId) {
  // The offer wall request stores its user id as given, still percent-encoded, even for a network
  // that does not exist; the interstitial's own userid is not used.
  tap("pwkcallback://loadOfferWall?union=nosuchwall&userid=w%201");
  tap("pwkcallback://preLoadInterstitial?union=yijifen&userid=ignored");
  EXPECT_EQ(walls().yijifenSettings->developerId, "w%201");
  EXPECT_EQ(walls().yijifenSettings->cooperationInfo, "w%201");
  EXPECT_EQ(Process::current().gOfferWallUserId, "w%201") << "an interstitial request changes no user id";
}

TEST_F(Interstitial, LimeiIsShownOnlyWhenItsAdIsReady) {
  struct Case {
    std::optional<double> readyAfter;
    bool shownAtOnce, shownLater;
  };
  const Case cases[] = {{0.0, true, true}, {1.0, false, true}, {std::nullopt, false, false}};
  for (const auto& c : cases) {
    walls().record->limeiReadyAfter = c.readyAfter;
    root->viewDidAppear(false);  // drops the page's Limei interstitial
    tap("pwkcallback://showInterstitial?union=limei");
    auto ad = limei();
    ASSERT_TRUE(ad);
    EXPECT_EQ(root->vcLimeiInterstitial(), ad);
    EXPECT_EQ(ad->onScreen(), c.shownAtOnce);
    app.t.loop->advance(5);
    tap("pwkcallback://showInterstitial?union=limei");
    EXPECT_EQ(ad->onScreen(), c.shownLater);
    EXPECT_EQ(root->vcLimeiInterstitial(), ad) << "a show with one held prepares nothing";
    if (c.shownLater) {
      EXPECT_EQ(ad->view()->superview(), root->view().get());
      // Strips the object label before the first dot, so only the method name of the last recorded
      // call is compared.
      EXPECT_EQ(calls().back().substr(calls().back().find('.')), ".displayContent");
      ad->close();
      EXPECT_FALSE(ad->onScreen());
    }
  }
}

TEST_F(Interstitial, EachLimeiPreparationMakesANewAdViewAndRequest) {
  tap("pwkcallback://preLoadInterstitial?union=limei");
  // A weak reference alone shows whether the second preparation dropped the first ad view.
  const std::weak_ptr<LimeiAdView> first = root->vcLimeiInterstitial();
  tap("pwkcallback://preLoadInterstitial?union=limei");
  EXPECT_TRUE(first.expired());
  // The second ad view appears as #2 in the call log and is made, given its delegate and started,
  // in that order.
  EXPECT_EQ(callsSince(calls().size() - 3),
            (std::vector<std::string>{"limei#2.init " + config::limeiInterstitialUnitId(),
                                      "limei#2.setDelegate set", "limei#2.startRequest"}));
}

TEST_F(Interstitial, AnyOtherNetworkDoesNothing) {
  // Matching is exact: a capital letter, another network, a trailing encoded space or no union at
  // all does nothing, for both preparation and show.
  for (const std::string q : {"", "?union=Yijifen", "?union=youmi", "?union=limei%20", "?userid=1"}) {
    tap("pwkcallback://preLoadInterstitial" + q);
    tap("pwkcallback://showInterstitial" + q);
  }
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(Process::current().gYijifenInterstitial, nullptr);
  EXPECT_EQ(root->vcLimeiInterstitial(), nullptr);
}

}  // namespace
}  // namespace pwk
