#include <gtest/gtest.h>

#include "platform/NavigationController.h"
#include "tests/support/AppFixture.h"

namespace pwk {
namespace {

using test::AppFixture;
using test::FreshProcess;

// Writes down when it comes on screen, into a log shared with the test.
class Recorder : public ViewController {
 public:
  Recorder(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  void viewDidAppear(bool animated) override {
    log_.push_back(name_ + (animated ? " appeared animated" : " appeared"));
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

// A root page in a navigation stack on the test platform's window.
struct Stage {
  FreshProcess p;
  std::vector<std::string> log;
  std::shared_ptr<Recorder> page = std::make_shared<Recorder>("page", log);
  std::shared_ptr<NavigationController> nav =
      std::make_shared<NavigationController>(page, p.t.ui->host, p.t.loop);
  test::TestNavigationHost& host = p.t.ui->host;

  Stage() {
    nav->view();
    p.t.loop->runUntilIdle();
    host.events.clear();
  }
  std::shared_ptr<Recorder> make(const std::string& name) { return std::make_shared<Recorder>(name, log); }
  void run() { p.t.loop->runUntilIdle(); }
};

TEST(Presentation, PresentedControllerCoversTheWindowAndAppearsBeforeTheCompletion) {
  Stage s;
  auto wall = s.make("wall");
  s.page->presentViewController(wall, true, [&] { s.log.push_back("completion"); });

  EXPECT_EQ(s.host.events, (std::vector<std::string>{"present animated"}));
  ASSERT_EQ(s.host.modals.size(), 1u);
  EXPECT_EQ(s.host.modals[0], wall->view());
  EXPECT_EQ(s.page->presentedViewController(), wall);
  EXPECT_EQ(wall->presentingViewController(), s.page);
  EXPECT_TRUE(s.log.empty()) << "nothing appears before the transition's turn";
  s.run();
  EXPECT_EQ(s.log, (std::vector<std::string>{"wall appeared animated", "completion"}));

  // The legacy form presents the same way, without a completion.
  Stage legacy;
  auto winads = legacy.make("winads");
  legacy.page->presentModalViewController(winads, false);
  legacy.run();
  EXPECT_EQ(legacy.host.events, (std::vector<std::string>{"present"}));
  EXPECT_EQ(legacy.log, (std::vector<std::string>{"winads appeared"}));
}

// A presented controller takes itself off: its layer goes, and the page
// below comes on screen again on the next turn, as after a pop; the
// controller is released then.
TEST(Presentation, AWithdrawnControllerUncoversThePresentingPageOnTheNextTurn) {
  Stage s;
  auto wall = s.make("wall");
  std::weak_ptr<ViewController> weakWall = wall;
  s.page->presentViewController(wall, true, nullptr);
  s.run();
  s.log.clear();
  s.host.events.clear();

  auto& withdrawing = *wall;
  wall.reset();
  withdrawing.withdrawFromPresentation(true);

  EXPECT_EQ(s.host.events, (std::vector<std::string>{"dismiss animated"}));
  EXPECT_TRUE(s.host.modals.empty());
  EXPECT_EQ(s.page->presentedViewController(), nullptr);
  EXPECT_TRUE(s.log.empty()) << "the page appears on the next turn, not during the call";
  EXPECT_FALSE(weakWall.expired()) << "kept until that turn";
  s.run();
  EXPECT_EQ(s.log, (std::vector<std::string>{"page appeared animated"}));
  EXPECT_TRUE(weakWall.expired()) << "the withdrawn controller is released";
}

TEST(Presentation, RefusedWhereItCannotBeShown) {
  Stage s;
  auto first = s.make("first");
  s.page->presentViewController(first, false, nullptr);
  int completions = 0;
  auto done = [&] { ++completions; };

  // Already presenting.
  s.page->presentViewController(s.make("second"), false, done);
  // Presented already, from elsewhere.
  auto pushed = s.make("pushed");
  s.nav->pushViewController(pushed, false);
  pushed->presentViewController(first, false, done);
  // A pushed page is no modal; neither is a controller on no screen a presenter.
  first->presentViewController(pushed, false, done);
  s.make("loose")->presentViewController(s.make("other"), false, done);
  s.run();

  EXPECT_EQ(s.host.modals.size(), 1u);
  EXPECT_EQ(first->presentingViewController(), s.page);
  EXPECT_EQ(pushed->presentedViewController(), nullptr);
  EXPECT_EQ(completions, 0);

  // Not presented: nothing to take off, nothing reappears.
  s.host.events.clear();
  s.log.clear();
  pushed->withdrawFromPresentation(true);
  s.run();
  EXPECT_TRUE(s.host.events.empty());
  EXPECT_TRUE(s.log.empty());
}

// The lower of two layers takes itself off alone: the upper one stays,
// presented by the page from then on, and nothing below reappears while it
// is there. Once it goes too, the page does.
TEST(Presentation, ALowerLayerWithdrawsAloneAndLeavesTheOneAboveToThePage) {
  Stage s;
  auto wall = s.make("wall");
  auto detail = s.make("detail");
  s.page->presentViewController(wall, true, nullptr);
  s.run();
  wall->presentViewController(detail, true, nullptr);
  s.run();
  ASSERT_EQ(s.host.modals.size(), 2u);
  s.log.clear();
  s.host.events.clear();

  wall->withdrawFromPresentation(true);
  s.run();
  EXPECT_EQ(s.host.events, (std::vector<std::string>{"dismiss animated"}));
  EXPECT_EQ(s.host.modals, (std::vector<std::shared_ptr<View>>{detail->view()}));
  EXPECT_EQ(s.page->presentedViewController(), detail);
  EXPECT_EQ(detail->presentingViewController(), s.page);
  EXPECT_EQ(wall->presentingViewController(), nullptr);
  EXPECT_TRUE(s.log.empty()) << "the page is still covered";

  detail->withdrawFromPresentation(false);
  s.run();
  EXPECT_TRUE(s.host.modals.empty());
  EXPECT_EQ(s.log, (std::vector<std::string>{"page appeared"}));
}

TEST(Presentation, ControllerWithdrawnBeforeItsTurnNeverAppears) {
  Stage s;
  auto wall = s.make("wall");
  s.page->presentViewController(wall, true, [&] { s.log.push_back("completion"); });
  wall->withdrawFromPresentation(false);
  s.run();
  EXPECT_EQ(s.log, (std::vector<std::string>{"completion", "page appeared"}));
}

// The page controller's own reappearance rule runs after a modal wall has gone.
TEST(Presentation, PageUncoveredByAWithdrawalDropsItsPreparedWalls) {
  AppFixture app;
  app.launchOnline();
  auto root = app.page(0);
  auto wall = app.t.walls.factory->makeDomobOfferWall("p", "u");
  auto winads = app.t.walls.factory->makeWinadsWall();
  root->setVcDuomob(wall);
  root->setVcWinads(winads);
  root->setYoumiLoaded(true);
  app.delegate->mainNavigation()->setNavigationBarHidden(false, true);

  root->presentViewController(std::make_shared<ViewController>(), true, nullptr);
  app.t.loop->runUntilIdle();
  EXPECT_EQ(root->vcDuomob(), wall) << "presenting is no reappearance";
  root->presentedViewController()->withdrawFromPresentation(true);
  app.t.loop->runUntilIdle();

  EXPECT_EQ(root->vcDuomob(), nullptr);
  EXPECT_EQ(root->vcWinads(), winads);
  EXPECT_FALSE(root->youmiLoaded());
  EXPECT_TRUE(app.t.ui->host.barHidden) << "the root page's own bar rule applies again";
}

TEST(ViewTree, AddingMovesAViewAndRemovingTakesItOff) {
  auto page = std::make_shared<View>(Rect{0, 0, 320, 568});
  auto other = std::make_shared<View>();
  auto ad = std::make_shared<View>(Rect{20, 70, 270, 300});
  auto cover = std::make_shared<View>();

  other->addSubview(ad);
  page->addSubview(ad);
  page->addSubview(cover);
  EXPECT_TRUE(other->subviews().empty()) << "a view has one superview";
  EXPECT_EQ(ad->superview(), page.get());

  // Added again: it moves to the top, once.
  page->addSubview(ad);
  EXPECT_EQ(page->subviews(), (std::vector<std::shared_ptr<View>>{cover, ad}));

  std::weak_ptr<View> weakAd = ad;
  ad->removeFromSuperview();
  EXPECT_EQ(page->subviews(), (std::vector<std::shared_ptr<View>>{cover}));
  EXPECT_EQ(ad->superview(), nullptr);
  ad->removeFromSuperview();  // on no superview: nothing
  ad.reset();
  EXPECT_TRUE(weakAd.expired());
}

TEST(ViewTree, SubviewOutlivingItsSuperviewNoLongerPointsAtIt) {
  auto overlay = std::make_shared<View>();
  {
    auto page = std::make_shared<View>();
    page->addSubview(overlay);
  }
  EXPECT_EQ(overlay->superview(), nullptr);
  overlay->removeFromSuperview();
  auto next = std::make_shared<View>();
  next->addSubview(overlay);
  EXPECT_EQ(overlay->superview(), next.get());
}

}  // namespace
}  // namespace pwk
