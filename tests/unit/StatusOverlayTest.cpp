/*
 * Tests TestStatusOverlay, where each show stacks a string on the window and each delayed hide
 * removes whatever string is on top when it fires, not the one that scheduled it. Events record
 * every show and every hide that removed something, with the loop time.
 */
#include <gtest/gtest.h>

#include "tests/support/TestPlatform.h"

namespace pwk::test {
namespace {

using Event = TestStatusOverlay::Event;

TEST(StatusOverlayTest, EachShowAddsOneAndEachDelayedHideTakesTheTopmostWhenItFires) {
  TestPlatform t;
  auto& overlay = *t.statusOverlay;
  double t0 = t.loop->now();
  overlay.showStatusString("wait", 10.0);
  t.loop->advance(2);
  overlay.showStatusString("done");  // one second
  EXPECT_EQ(overlay.onWindow, (std::vector<std::string>{"wait", "done"}));
  t.loop->advance(1);
  EXPECT_EQ(overlay.onWindow, (std::vector<std::string>{"wait"}));
  overlay.showStatusString("later", 30.0);
  // The ten-second hide of "wait" fires while "later" is on top: "later" goes.
  t.loop->advance(7);
  EXPECT_EQ(overlay.onWindow, (std::vector<std::string>{"wait"}));
  // The thirty-second hide scheduled by "later" falls due at t0+33 and takes the last string left,
  // "wait".
  t.loop->advance(30);
  EXPECT_TRUE(overlay.onWindow.empty());
  EXPECT_EQ(overlay.events, (std::vector<Event>{{t0, "show", "wait"},
                                                {t0 + 2, "show", "done"},
                                                {t0 + 3, "hide", "done"},
                                                {t0 + 3, "show", "later"},
                                                {t0 + 10, "hide", "later"},
                                                {t0 + 33, "hide", "wait"}}));
}

TEST(StatusOverlayTest, HideWithNothingShownDoesNothing) {
  TestPlatform t;
  auto& overlay = *t.statusOverlay;
  overlay.showStatusString("a", 5);
  overlay.hideHUD();
  t.loop->advance(5);  // its own delayed hide finds the window empty
  EXPECT_TRUE(overlay.onWindow.empty());
  // A hide that finds nothing only counts in hidesWithNone and records no event, leaving the show
  // and the explicit hide as the two events.
  EXPECT_EQ(overlay.hidesWithNone, 1);
  EXPECT_EQ(overlay.events.size(), 2u);
}

}  // namespace
}  // namespace pwk::test
