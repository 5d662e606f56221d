/*
 * Tests the HTTP test screen against its interface file, using a test platform that records URL
 * loads, run-loop work and log lines. One test builds the screen from the bundled .ui file and
 * checks its four buttons and which GET addresses each one sends. It also checks that the view's
 * buttons keep no reference to the screen. Another test drives the platform's interface loader
 * directly with a table of named actions, and a parameterised suite feeds it unusable files. The
 * last two tests check that the POST actions load nothing and that pending asynchronous GETs keep
 * a closed screen alive until their results arrive.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "config/Config.h"
#include "net/HttpTestViewController.h"
#include "tests/support/TestPlatform.h"

namespace pwk {
namespace {

using Received = std::vector<std::optional<std::string>>;

// Records what reaches fileDataReceived somewhere that outlives the screen.
class RecordingScreen : public HttpTestViewController {
 public:
  // Built with no interface name and no bundle, as PostActionsSendNothing does, because the tests
  // that use it call the actions directly.
  explicit RecordingScreen(std::shared_ptr<Received> received)
      : HttpTestViewController(std::nullopt, nullptr), received_(std::move(received)) {}
  // Appends each delivered body, or nullopt for a failed load, to the shared list so the test can
  // still read it after the screen has been destroyed.
  void fileDataReceived(const std::optional<std::string>& data) override { received_->push_back(data); }

 private:
  std::shared_ptr<Received> received_;
};

// Reads the whole file from the source bundle directory; a file that cannot be opened yields an
// empty string, which callers reject with ASSERT_FALSE or by the view checks.
std::string sourceFile(const std::string& name) {
  std::ifstream in(std::string(PWK_SOURCE_BUNDLE_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Button ids in the order the root view lists its subviews; they label per-button failures and are
// looked up as object ids in the made-objects map.
const char* const kButtons[] = {"getSyncButton", "getAsyncButton", "postSyncButton", "postAsyncButton"};

TEST(HttpTestViewController, ItsViewComesFromItsInterfaceFile) {
  test::FreshProcess p;
  const std::string ui = sourceFile("HttpTestViewController.ui");
  ASSERT_FALSE(ui.empty());
  auto bundle = std::make_shared<test::TestBundle>();
  bundle->addResource("HttpTestViewController.ui", ui);
  auto screen = std::make_shared<HttpTestViewController>("HttpTestViewController", bundle);

  auto view = screen->view();
  // Exactly four children, each of them a Button, or the positional comparison against the
  // expected URLs below is meaningless.
  ASSERT_EQ(view->subviews().size(), 4u);
  std::vector<std::shared_ptr<Button>> buttons;
  for (const auto& sub : view->subviews()) {
    buttons.push_back(std::dynamic_pointer_cast<Button>(sub));
    ASSERT_TRUE(buttons.back());
  }
  // Building the view from a valid file must log nothing.
  EXPECT_TRUE(p.t.log->lines.empty());

  // The GET buttons load their documents; the POST buttons send nothing.
  const std::string origin = config::httpTestOrigin();
  // Expected request URLs per button in subview order: index 1 expects one request to origin +
  // "/up.txt", and indexes 2 and 3 expect none.
  const std::vector<std::string> expected[] = {{origin + "/test/test.xml"}, {origin + "/up.txt"}, {}, {}};
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    // Clearing before each tap and running the loop afterwards makes each list hold only that
    // button's requests, including any issued asynchronously.
    p.t.urlLoader->requests.clear();
    buttons[i]->sendAction();
    p.t.loop->runUntilIdle();
    std::vector<std::string> urls;
    for (const auto& request : p.t.urlLoader->requests) urls.push_back(request.url);
    EXPECT_EQ(urls, expected[i]) << kButtons[i];
  }

  // The buttons, held by the screen's view, do not hold the screen.
  std::weak_ptr<HttpTestViewController> weak = screen;
  // Dropping the test's only strong reference must destroy the screen; if a button's action
  // captured it strongly, weak would stay live.
  screen.reset();
  EXPECT_TRUE(weak.expired());
  // A button whose screen is gone must load nothing when tapped.
  buttons[0]->sendAction();
  EXPECT_TRUE(p.t.urlLoader->requests.empty());
}

// The platform operation itself, on the same file: every id'd object is
// there, and each button runs the action its handler names, as its sender.
TEST(InterfaceFile, EachSignalRunsTheActionItsHandlerNames) {
  test::FreshProcess p;
  auto bundle = std::make_shared<test::TestBundle>();
  bundle->addResource("HttpTestViewController.ui", sourceFile("HttpTestViewController.ui"));
  std::vector<std::pair<std::string, std::shared_ptr<View>>> ran;
  InterfaceActions actions;
  for (const char* handler : {"getSyncClicked", "getAsyncClicked", "postSyncClicked", "postAsyncClicked"}) {
    actions[handler] = [&ran, handler](const std::shared_ptr<View>& sender) {
      ran.emplace_back(handler, sender);
    };
  }

  // The result carries the root view, a map of id'd objects and an error text; 5 objects are the
  // root "view" plus the four buttons.
  auto made = p.t.ui->makeViewFromInterfaceFile(*bundle, "HttpTestViewController", actions);
  ASSERT_TRUE(made.view) << made.error;
  EXPECT_EQ(made.objects.size(), 5u);
  EXPECT_EQ(made.objects.at("view"), made.view);
  for (const char* id : kButtons) {
    auto button = std::dynamic_pointer_cast<Button>(made.objects.at(id));
    ASSERT_TRUE(button) << id;
    EXPECT_EQ(button->superview(), made.view.get());
    button->sendAction();
  }
  const std::vector<std::pair<std::string, std::shared_ptr<View>>> expected{
      {"getSyncClicked", made.objects.at("getSyncButton")},
      {"getAsyncClicked", made.objects.at("getAsyncButton")},
      {"postSyncClicked", made.objects.at("postSyncButton")},
      {"postAsyncClicked", made.objects.at("postAsyncButton")}};
  // Each handler ran once, in the tapping order, and received its own button as the sender.
  EXPECT_EQ(ran, expected);
}

// One row of the bad-file table: a case name, the file text if there is one, and the exact error
// that both the platform result and the screen's log must give.
struct BadFileCase {
  std::string name;
  std::optional<std::string> ui;  // absent: no such file in the bundle
  std::string error;
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class InterfaceFileBad : public testing::TestWithParam<BadFileCase> {};

// A file that cannot be used makes no view and connects nothing; the screen
// logs why and is left an empty view.
TEST_P(InterfaceFileBad, IsReportedAndConnectsNothing) {
  const auto& c = GetParam();
  test::FreshProcess p;
  auto bundle = std::make_shared<test::TestBundle>();
  if (c.ui) bundle->addResource("Screen.ui", *c.ui);
  int runs = 0;
  // Counts any run of the one action offered, so a handler connected before the failure was found
  // would show up.
  const InterfaceActions actions{{"getSyncClicked", [&runs](const std::shared_ptr<View>&) { ++runs; }}};

  auto made = p.t.ui->makeViewFromInterfaceFile(*bundle, "Screen", actions);
  EXPECT_FALSE(made.view);
  EXPECT_TRUE(made.objects.empty());
  EXPECT_EQ(made.error, c.error);

  // The screen built from the same bad file still has a non-null view, but an empty one, and the
  // error is logged exactly once.
  auto screen = std::make_shared<HttpTestViewController>("Screen", bundle);
  EXPECT_TRUE(screen->view());
  EXPECT_TRUE(screen->view()->subviews().empty());
  EXPECT_EQ(p.t.log->lines, std::vector<std::string>{c.error});
  EXPECT_EQ(runs, 0);
}

// The second button's handler name matches no action the test provides, so the whole file must be
// rejected even though the first button could connect.
const std::string kTwoButtons = R"(<interface>
  <object class="GtkBox" id="view">
    <child><object class="GtkButton" id="first"><signal name="clicked" handler="getSyncClicked"/></object></child>
    <child><object class="GtkButton" id="second"><signal name="clicked" handler="getSyncClickd"/></object></child>
  </object>
</interface>)";

INSTANTIATE_TEST_SUITE_P(
    Table, InterfaceFileBad,
    testing::Values(
        BadFileCase{
            "UnknownHandler", kTwoButtons,
            R"(Screen.ui: no action for the handler "getSyncClickd" (clicked of "second"); nothing is connected)"},
        BadFileCase{"Missing", std::nullopt, "Screen.ui: not in the bundle"},
        BadFileCase{"NoRootView", R"(<interface><object class="GtkBox" id="box"/></interface>)",
                    R"(Screen.ui: no object with the id "view")"}),
    [](const auto& info) { return info.param.name; });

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

  // Only the first load has an answer; clearing the answers afterwards makes the second request
  // fail, which arrives as nullopt.
  p.t.urlLoader->answers[address] = URLLoadResult{URLResponse{address, 200, {}}, "uploaded", std::nullopt};
  screen->getAsyncClicked(nullptr);
  p.t.urlLoader->answers.clear();  // the second load fails
  screen->getAsyncClicked(nullptr);
  screen.reset();  // closed while both loads are pending

  // The pending loads still hold the screen after the test's reference is dropped, and nothing is
  // delivered before the loop runs.
  EXPECT_FALSE(weak.expired());
  ASSERT_EQ(p.t.urlLoader->requests.size(), 2u);
  EXPECT_EQ(p.t.urlLoader->requests[0].url, address);
  EXPECT_EQ(p.t.urlLoader->requests[0].method, "GET");
  EXPECT_TRUE(received->empty());

  // Running the loop delivers both results in request order and then releases the screen.
  p.t.loop->runUntilIdle();
  EXPECT_EQ(*received, (Received{"uploaded", std::nullopt}));
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(p.t.log->lines.empty());
}

}  // namespace
}  // namespace pwk
