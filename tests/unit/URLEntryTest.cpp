/*
 * Tests that the URL entry point hands an opened URL and its source to the app delegate on a later
 * loop turn, drops URLs that arrive with no delegate set, and holds the delegate only weakly.
 */
#include <gtest/gtest.h>

#include "tests/support/AppFixture.h"

namespace pwk::test {
namespace {

// Hears which URLs the platform hands it.
class HearingDelegate : public FNRAppDelegate {
 public:
  bool applicationOpenURLSourceApplicationAnnotation(const std::string& url,
                                                     const std::string& source) override {
    heard.push_back(url + " from " + source);
    // Returning true reports the URL as handled.
    return true;
  }
  std::vector<std::string> heard;
};

TEST(URLEntry, HandsTheURLToTheDelegateOnALaterTurnAndNeverToOneThatIsGone) {
  FreshProcess p;
  auto delegate = std::make_shared<HearingDelegate>();
  p.t.urlEntry->openURL("x://before", "a");  // no delegate yet
  p.t.urlEntry->setDelegate(delegate);
  p.t.urlEntry->openURL("x://one", "b");
  EXPECT_TRUE(delegate->heard.empty()) << "not inside the opener's call";
  p.t.loop->runUntilIdle();
  EXPECT_EQ(delegate->heard, std::vector<std::string>{"x://one from b"});

  p.t.urlEntry->openURL("x://two", "c");
  std::weak_ptr<HearingDelegate> weak = delegate;
  delegate.reset();
  p.t.loop->runUntilIdle();
  EXPECT_FALSE(weak.lock()) << "the entry does not keep the delegate alive";
}

}  // namespace
}  // namespace pwk::test
