#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/NavigationController.h"
#include "tests/support/AppFixture.h"
#include "user/PWKQQLoginPromptViewController.h"
#include "user/PWKUser.h"

namespace pwk {
namespace {

using test::FreshProcess;
using test::TestWebView;
using SignIn = QQClientStandIn::SignIn;

// Reads the whole bundled file into a string through its stream buffer.
std::string bundledLoginPage() {
  std::ifstream in(std::string(PWK_SOURCE_BUNDLE_DIR) + "/login.html");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The prompt page pushed above a root page.
struct Prompt : testing::Test {
  FreshProcess p;
  std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
  std::shared_ptr<NavigationController> nav =
      std::make_shared<NavigationController>(root, p.t.ui->host, p.t.loop);
  std::shared_ptr<PWKQQLoginPromptViewController> prompt = std::make_shared<PWKQQLoginPromptViewController>();
  // Routes the QQ stand-in's return URLs.
  std::shared_ptr<FNRAppDelegate> delegate = std::make_shared<FNRAppDelegate>();

  // The delegate and the resource must be in place before the prompt's view is loaded, because
  // loading the view loads the page.
  void SetUp() override {
    p.t.urlEntry->setDelegate(delegate);
    p.t.bundle->addResource("login.html", bundledLoginPage());
    nav->view();
    nav->pushViewController(prompt, false);
    prompt->view();
    run();
  }
  void run() { p.t.loop->runUntilIdle(); }
  TestWebView& web() { return static_cast<TestWebView&>(*prompt->webView()); }
  QQClientStandIn& qq() { return *p.t.qq; }
  long authorizations() {
    // rfind starting at position 0 tests for a prefix.
    return std::count_if(qq().calls.begin(), qq().calls.end(),
                         [](const std::string& c) { return c.rfind("authorize", 0) == 0; });
  }
};

TEST_F(Prompt, ShowsTheBundledLoginPageWhichLeadsToTheLoginCommand) {
  EXPECT_EQ(prompt->view(), prompt->webView());
  EXPECT_EQ(web().frame(), p.t.device->applicationFrame());
  ASSERT_EQ(web().loads.size(), 1u);
  EXPECT_EQ(web().loads[0].kind, TestWebView::Load::HTML);
  EXPECT_EQ(web().loads[0].url, p.t.bundle->bundleURL());
  EXPECT_NE(web().loads[0].html.find("href=\"pwkcallback://qqlogin\""), std::string::npos);
  EXPECT_TRUE(p.t.ui->host.barHidden) << "wantNavigationBar starts as no";
}

TEST_F(Prompt, QQLoginIsCancelledAndPopsThePageWhateverTheOutcome) {
  // Every outcome pops the prompt, so it is pushed again at the start of each pass. A false return
  // means the web view is told not to load the link.
  for (SignIn outcome : {SignIn::Approve, SignIn::Fail, SignIn::Cancel, SignIn::NoNetwork}) {
    if (nav->topViewController() != prompt) {
      nav->pushViewController(prompt, false);
      run();
    }
    qq().signIn = outcome;
    EXPECT_FALSE(web().navigate("pwkcallback://qqlogin?bkurl=x", NavigationType::LinkClicked));
    run();
    EXPECT_EQ(nav->topViewController(), root);
  }
  // One authorization for each of the four outcomes, while the web view loads and runs nothing
  // beyond the first page.
  EXPECT_EQ(authorizations(), 4);
  EXPECT_EQ(web().loads.size(), 1u) << "the page loads nothing";
  EXPECT_TRUE(web().scripts.empty()) << "and evaluates nothing";
}

TEST_F(Prompt, OnlyTheLatestLoginsCompletionRuns) {
  qq().signIn = SignIn::NeverAnswer;
  std::vector<bool> earlier;
  PWKUser::sharedUser()->loginQQWithCompletionHandler([&earlier](bool ok) { earlier.push_back(ok); });
  web().navigate("pwkcallback://qqlogin", NavigationType::Other);
  PWKUser::sharedUser()->callCompletionHandler(false);
  EXPECT_TRUE(earlier.empty());
  EXPECT_EQ(nav->topViewController(), root);
}

TEST_F(Prompt, OtherCommandsAndOtherSchemesAreNotLogins) {
  // Any pwkcallback address is held back, but only the exact lower-case qqlogin host logs in. An
  // upper-case scheme is not taken as the callback and loads like an ordinary link.
  EXPECT_FALSE(web().navigate("pwkcallback://QQLogin", NavigationType::LinkClicked));
  EXPECT_FALSE(web().navigate("pwkcallback://refresh", NavigationType::LinkClicked));
  EXPECT_FALSE(web().navigate("pwkcallback://", NavigationType::LinkClicked));
  EXPECT_TRUE(web().navigate("PWKCALLBACK://qqlogin", NavigationType::LinkClicked));
  EXPECT_TRUE(web().navigate("http://m.example/a", NavigationType::LinkClicked));
  EXPECT_EQ(authorizations(), 0);
  EXPECT_EQ(nav->topViewController(), prompt);
}

TEST_F(Prompt, APendingLoginKeepsNoPageAlive) {
  qq().signIn = SignIn::NeverAnswer;
  // The login stays pending after the prompt is popped and released.
  web().navigate("pwkcallback://qqlogin", NavigationType::LinkClicked);
  std::weak_ptr<PWKQQLoginPromptViewController> weak = prompt;
  nav->popViewControllerAnimated(false);
  prompt.reset();
  run();
  // The pending login holds no strong reference to the prompt, and a completion that comes after
  // the prompt is gone leaves the root on top.
  EXPECT_FALSE(weak.lock());
  PWKUser::sharedUser()->callCompletionHandler(true);
  EXPECT_EQ(nav->topViewController(), root);
}

}  // namespace
}  // namespace pwk
