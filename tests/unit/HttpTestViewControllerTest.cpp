#include <gtest/gtest.h>

#include "config/Config.h"
#include "net/HttpTestViewController.h"
#include "tests/support/TestPlatform.h"

namespace pwk {
namespace {

using Received = std::vector<std::optional<std::string>>;

// Records what reaches fileDataReceived somewhere that outlives the screen.
class RecordingScreen : public HttpTestViewController {
 public:
  explicit RecordingScreen(std::shared_ptr<Received> received)
      : HttpTestViewController(std::nullopt, nullptr), received_(std::move(received)) {}
  void fileDataReceived(const std::optional<std::string>& data) override { received_->push_back(data); }

 private:
  std::shared_ptr<Received> received_;
};

TEST(HttpTestViewController, KeepsTheInterfaceFileItWasMadeWith) {
  test::FreshProcess p;
  auto screen = std::make_shared<HttpTestViewController>("HttpTestViewController", p.t.bundle);
  EXPECT_EQ(screen->nibName(), "HttpTestViewController");
  EXPECT_EQ(screen->nibBundle(), p.t.bundle);
}

TEST(HttpTestViewController, PostActionsSendNothing) {
  test::FreshProcess p;
  auto screen = std::make_shared<HttpTestViewController>(std::nullopt, nullptr);
  screen->postSyncClicked(nullptr);
  screen->postAsyncClicked(nullptr);
  p.t.loop->runUntilIdle();
  EXPECT_TRUE(p.t.urlLoader->requests.empty());
  EXPECT_TRUE(p.t.log->lines.empty());
}

TEST(HttpTestViewController, AsyncGetHandsTheBodyToAClosedScreen) {
  test::FreshProcess p;
  const std::string address = config::httpTestOrigin() + "/up.txt";
  auto received = std::make_shared<Received>();
  auto screen = std::make_shared<RecordingScreen>(received);
  std::weak_ptr<RecordingScreen> weak = screen;

  p.t.urlLoader->answers[address] = URLLoadResult{URLResponse{address, 200, {}}, "uploaded", std::nullopt};
  screen->getAsyncClicked(nullptr);
  p.t.urlLoader->answers.clear();  // the second load fails
  screen->getAsyncClicked(nullptr);
  screen.reset();  // closed while both loads are pending

  EXPECT_FALSE(weak.expired());
  ASSERT_EQ(p.t.urlLoader->requests.size(), 2u);
  EXPECT_EQ(p.t.urlLoader->requests[0].url, address);
  EXPECT_EQ(p.t.urlLoader->requests[0].method, "GET");
  EXPECT_TRUE(received->empty());

  p.t.loop->runUntilIdle();
  EXPECT_EQ(*received, (Received{"uploaded", std::nullopt}));
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(p.t.log->lines.empty());
}

}  // namespace
}  // namespace pwk
