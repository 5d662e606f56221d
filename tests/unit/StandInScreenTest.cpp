/*
 * Tests StandInScreen, which fills the bundled standin.html with a title, text lines and action
 * links, shows it in a full-screen web view, and turns navigation to standin-action: addresses
 * into calls of its action callback. Every text is HTML-escaped and action ids are percent-encoded
 * in links, and any navigation other than to the bundle page itself is refused. Link actions run
 * on a later loop turn and are dropped if the screen is gone by then, while trigger runs an
 * offered action at once. The last test presents a screen from a page and closes it from its own
 * action.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/NavigationController.h"
#include "standins/StandInScreen.h"
#include "tests/support/AppFixture.h"

namespace pwk {
namespace {

using test::AppFixture;
using test::FreshProcess;
using test::TestWebView;

std::string bundledPage(const std::string& fileName) {
  // Reads the page text from PWK_SOURCE_BUNDLE_DIR, so the tests fill the actual template file
  // rather than an inline copy.
  std::ifstream in(std::string(PWK_SOURCE_BUNDLE_DIR) + "/" + fileName);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Content is a title, text lines and actions; each action gives an id, a label and the key shown
// beside it.
StandInContent wallContent() {
  return {"有米积分墙",
          {"用户 ID：u-42", "安装 示例应用 A，得 100 积分"},
          {{"offer-1", "试玩", StandInAction::Key::Enter}, {"close", "关闭", StandInAction::Key::Escape}}};
}

struct ScreenFixture {
  FreshProcess p;
  std::vector<std::string> chosen;
  std::shared_ptr<StandInScreen> screen;

  // The template is registered before the screen is made so that the first view() finds it; chosen
  // records every id the callback receives.
  explicit ScreenFixture(StandInContent content = wallContent()) {
    p.t.bundle->addResource("standin.html", bundledPage("standin.html"));
    screen = std::make_shared<StandInScreen>(std::move(content),
                                             [this](const std::string& id) { chosen.push_back(id); });
  }
  // Calling view() makes the screen create its web view and load the page; the cast relies on the
  // test platform creating TestWebView instances.
  TestWebView& web() {
    screen->view();
    return static_cast<TestWebView&>(*screen->webView());
  }
  // at(0) throws if nothing was loaded, which fails the test instead of reading a load that is not
  // there.
  const std::string& html() { return web().loads.at(0).html; }
};

TEST(StandInScreen, ShowsTheBundledPageFilledWithItsContent) {
  ScreenFixture f;
  auto& web = f.web();
  EXPECT_EQ(f.screen->view(), f.screen->webView());
  EXPECT_EQ(web.frame(), f.p.t.device->screenBounds());
  ASSERT_EQ(web.loads.size(), 1u);
  EXPECT_EQ(web.loads[0].kind, TestWebView::Load::HTML);
  EXPECT_EQ(web.loads[0].url, f.p.t.bundle->bundleURL());
  const std::string& html = f.html();
  EXPECT_NE(html.find("<title>有米积分墙</title>"), std::string::npos);
  EXPECT_NE(html.find("<p>安装 示例应用 A，得 100 积分</p>"), std::string::npos);
  EXPECT_NE(html.find("<a href=\"standin-action:offer-1\" data-key=\"Enter\">试玩<kbd>Enter</kbd></a>"),
            std::string::npos);
  EXPECT_NE(html.find("<a href=\"standin-action:close\" data-key=\"Escape\">关闭"), std::string::npos);
  EXPECT_EQ(html.find("{{"), std::string::npos) << "every placeholder of the bundled page is filled";
}

// Text from a page (a user id, say) ends up on the screen: it must stay text.
TEST(StandInScreen, EveryTextIsEscapedAndNoneIsTakenForAPlaceholder) {
  ScreenFixture f({"<b>&\"'", {"<script>alert(1)</script>", "{{actions}}"}, {{"a\"b &c", "<i>x</i>"}}});
  const std::string& html = f.html();
  EXPECT_NE(html.find("<title>&lt;b&gt;&amp;&quot;&#39;</title>"), std::string::npos);
  EXPECT_NE(html.find("<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>"), std::string::npos);
  // A line that spells a placeholder stays literal, so filling never rescans text it has already
  // inserted.
  EXPECT_NE(html.find("<p>{{actions}}</p>"), std::string::npos);
  // The id is percent-encoded inside the href, and an action with no key gets neither a data-key
  // attribute nor a kbd element.
  EXPECT_NE(html.find("<a href=\"standin-action:a%22b%20%26c\">&lt;i&gt;x&lt;/i&gt;</a>"), std::string::npos);
  EXPECT_EQ(html.find("<script>alert"), std::string::npos);
  EXPECT_EQ(html.find("<i>x"), std::string::npos);
}

TEST(StandInScreen, WithoutItsBundledPageItStillOffersItsActions) {
  FreshProcess p;
  // With no standin.html registered the screen builds its own page with the title as a heading; a
  // null callback is accepted.
  auto screen = std::make_shared<StandInScreen>(wallContent(), nullptr);
  screen->view();
  const auto& html = static_cast<TestWebView&>(*screen->webView()).loads.at(0).html;
  EXPECT_NE(html.find("standin-action:close"), std::string::npos);
  EXPECT_NE(html.find("<h1>有米积分墙</h1>"), std::string::npos);
}

// The page's buttons and keys navigate to the screen's own address: the
// screen takes them, the navigation goes nowhere, and the action follows once
// the engine is done asking.
TEST(StandInScreen, ActionAddressesBecomeActionsAndTheRestGoesNowhere) {
  ScreenFixture f({"t", {}, {{"close", "关闭"}, {"offer 1/二", "试玩"}}});
  auto& web = f.web();
  // navigate returns whether the engine may load; an action address answers false and its callback
  // waits for a loop turn.
  EXPECT_FALSE(web.navigate("standin-action:close", NavigationType::LinkClicked));
  EXPECT_TRUE(f.chosen.empty());
  f.p.t.loop->runUntilIdle();
  EXPECT_EQ(f.chosen, (std::vector<std::string>{"close"}));

  f.chosen.clear();
  struct Case {
    std::string url;
    NavigationType type;
    bool loads;
  } cases[] = {
      {"standin-action:offer%201%2F%E4%BA%8C", NavigationType::LinkClicked, false},  // decoded: "offer 1/二"
      {"standin-action:unknown", NavigationType::LinkClicked, false},
      {"standin-action:%E4%", NavigationType::Other, false},  // malformed
      {"pwkcallback://showOfferWall?union=youmi", NavigationType::LinkClicked, false},
      {"http://127.0.0.1:1/elsewhere", NavigationType::LinkClicked, false},
      {"http://127.0.0.1:1/form", NavigationType::FormSubmitted, false},
      {"file:///bundle/", NavigationType::Other, true},
  };
  // Only the exact bundle address with an Other navigation loads; an unknown id, a bad escape,
  // another scheme or host, and a form post are all refused and run nothing.
  for (const auto& c : cases) EXPECT_EQ(web.navigate(c.url, c.type), c.loads) << c.url;
  f.p.t.loop->runUntilIdle();
  EXPECT_EQ(f.chosen, (std::vector<std::string>{"offer 1/二"}));
}

TEST(StandInScreen, TriggerRunsTheActionOnceAndOnlyForOfferedIds) {
  ScreenFixture f;
  // trigger calls the callback at once, with no loop turn, and again on every call; ids match
  // case-sensitively and an empty id matches nothing.
  f.screen->trigger("close");
  f.screen->trigger("close");
  f.screen->trigger("Close");
  f.screen->trigger("");
  EXPECT_EQ(f.chosen, (std::vector<std::string>{"close", "close"}));
}

TEST(StandInScreen, ActionPendingWhenTheScreenGoesIsDropped) {
  ScreenFixture f;
  f.web().navigate("standin-action:close", NavigationType::LinkClicked);
  // Whatever still draws the screen's page (a view it was laid on) keeps it.
  auto drawn = f.screen->webView();
  std::weak_ptr<StandInScreen> weak = f.screen;
  // Dropping the last strong reference must destroy the screen even with an action queued, and
  // that queued action then finds it gone.
  f.screen.reset();
  EXPECT_TRUE(weak.expired()) << "the screen's web view delegate does not keep it";
  f.p.t.loop->runUntilIdle();
  EXPECT_TRUE(f.chosen.empty());

  // Its buttons and keys still lead nowhere: the page never loads its own
  // action addresses, nor anything else.
  auto& web = static_cast<TestWebView&>(*drawn);
  const auto loads = web.loads.size();
  for (const char* url : {"standin-action:close", "http://127.0.0.1:1/elsewhere"})
    EXPECT_FALSE(web.navigate(url, NavigationType::LinkClicked)) << url;
  EXPECT_EQ(web.loads.size(), loads);
}

// The way a stand-in uses it: presented from a page, closed by its own action.
TEST(StandInScreen, ClosingAPresentedScreenFromItsPageReleasesItAndUncoversThePage) {
  AppFixture app;
  app.t.bundle->addResource("standin.html", bundledPage("standin.html"));
  app.launchOnline();
  auto root = app.page(0);
  root->setVcDuomob(app.t.walls.factory->makeDomobOfferWall("p", "u"));
  std::weak_ptr<StandInScreen> weak;
  // The callback holds the screen weakly, since the screen owns its callback and a strong capture
  // would keep it alive after closing.
  auto screen = std::make_shared<StandInScreen>(wallContent(), [&weak](const std::string& id) {
    if (auto s = weak.lock(); s && id == "close") s->withdrawFromPresentation(true);
  });
  weak = screen;
  root->presentViewController(screen, true, nullptr);
  app.t.loop->runUntilIdle();
  auto& web = static_cast<TestWebView&>(*screen->webView());
  // From here the presentation is the only owner, so withdrawing on close has to free the screen.
  screen.reset();

  web.navigate("standin-action:close", NavigationType::LinkClicked);
  app.t.loop->runUntilIdle();
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(app.t.ui->host.modals.empty());
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(root->vcDuomob(), nullptr) << "the page came on screen again";
}

}  // namespace
}  // namespace pwk
