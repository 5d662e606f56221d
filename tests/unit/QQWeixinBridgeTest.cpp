#include <gtest/gtest.h>

#include "config/Config.h"
#include "platform/NavigationController.h"
#include "tests/support/AppFixture.h"
#include "tests/support/ScriptCall.h"
#include "user/PWKUser.h"

namespace pwk {
namespace {

using test::AppFixture;
using test::TestWebView;
using SignIn = QQClientStandIn::SignIn;

constexpr const char* kDevice = "0F0E0D0C-0B0A-0908-0706-050403020100";

// A launched, online app whose home page sends QQ and WeChat commands.
struct Bridge : testing::Test {
  AppFixture app;
  std::shared_ptr<PWKWebViewController> page;
  void SetUp() override {
    app.t.keychain->items[{"com.pellowick.pellowick", "user"}] = kDevice;
    app.launchOnline();
    page = app.page(0);
  }
  TestWebView& web() { return AppFixture::web(page); }
  void tap(const std::string& url, bool run = true) {
    web().mainDocument = config::serviceOrigin() + "/home/";
    EXPECT_FALSE(web().navigate(url, NavigationType::LinkClicked)) << url;
    if (run) app.t.loop->runUntilIdle();
  }
  QQClientStandIn& qq() { return *app.t.qq; }
  long authorizations() {
    return std::count_if(qq().calls.begin(), qq().calls.end(),
                         [](const std::string& c) { return c.rfind("authorize", 0) == 0; });
  }
};

TEST_F(Bridge, ApprovedQQLoginHandsTheSessionAndProfileToThePage) {
  tap("pwkcallback://qqlogin?bkurl=%2Fuser%2F");
  ASSERT_TRUE(qq().screen());
  qq().screen()->trigger("approve");
  app.t.loop->runUntilIdle();
  ASSERT_EQ(web().scripts.size(), 1u);
  auto args = test::scriptCallArguments(web().scripts[0], "appqqapplogin");
  ASSERT_TRUE(args);
  EXPECT_EQ(*args, (std::vector<std::string>{"1", "%2Fuser%2F", kDevice, "", args->at(4)}))
      << "bkurl undecoded";
  auto object = nlohmann::json::parse(args->at(4));
  EXPECT_EQ(object["token"], qq().accessToken);
  EXPECT_EQ(object["openid"], qq().openId);
  EXPECT_EQ(object["nickname"], "小企鹅");
  EXPECT_EQ(object["figureurl_qq_1"], "http://q.qlogo.example/qqapp/100000001/0F1E2D3C/40");
}

TEST_F(Bridge, TheLoginResultReachesThePageOnALaterTurnAfterTheCompletionHasReturned) {
  qq().signIn = SignIn::NeverAnswer;
  tap("pwkcallback://qqlogin?bkurl=b");
  PWKUser::sharedUser()->callCompletionHandler(true);
  EXPECT_TRUE(web().scripts.empty()) << "not inside the completion";
  app.t.loop->runUntilIdle();
  EXPECT_EQ(web().scripts.size(), 1u);
}

TEST_F(Bridge, FailedCancelledOrBkurlLessLoginsEvaluateNothing) {
  for (SignIn outcome : {SignIn::Fail, SignIn::Cancel, SignIn::NoNetwork}) {
    qq().signIn = outcome;
    tap("pwkcallback://qqlogin?bkurl=b");
  }
  EXPECT_EQ(authorizations(), 3);
  tap("pwkcallback://qqlogin");
  tap("pwkcallback://qqlogin?BKURL=b");
  tap("pwkcallback://QQLogin?bkurl=b");
  EXPECT_EQ(authorizations(), 3) << "no login without bkurl, nor for another case of the command";
  EXPECT_TRUE(web().scripts.empty());
}

TEST_F(Bridge, SuccessWithAnEmptyBackURLStillEvaluatesTheScript) {
  qq().signIn = SignIn::Approve;
  tap("pwkcallback://qqlogin?bkurl=");
  ASSERT_EQ(web().scripts.size(), 1u);
  EXPECT_EQ(test::scriptCallArguments(web().scripts[0], "appqqapplogin")->at(1), "");
}

// The login script carries the access token. A service page may move in place
// to another document while the person signs in: the script goes only to a
// document that may use the bridge, by the same decision and the same reading
// of the committed document as the bridge's.
TEST_F(Bridge, TheLoginScriptReachesOnlyADocumentThatMayUseTheBridge) {
  struct Case {
    const char* what;
    std::string document;
    bool given;
  };
  const std::string service = config::serviceOrigin();
  const Case cases[] = {
      {"another page of the service", service + "/task/?id=3#top", true},
      {"a page of the bundle", "file:///bundle/login.html", true},
      {"another origin", "http://elsewhere.example/steal.html", false},
      {"the service's host on another port", service + ":8080/home/", false},
      {"the service's host over https", "https" + service.substr(service.find(':')) + "/home/", false},
      {"a host that only begins like the service's", service + ".evil.example/", false},
      {"about:blank", "about:blank", false},
      {"a data page", "data:text/html,<b>x</b>", false},
      {"a file outside the bundle", "file:///tmp/bundle/login.html", false},
      {"a path that leaves the bundle", "file:///bundle/../tmp/x.html", false},
      {"nothing committed", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    web().scripts.clear();
    const auto lines = app.t.log->lines.size();
    tap("pwkcallback://qqlogin?bkurl=b");
    ASSERT_TRUE(qq().screen());
    web().mainDocument = c.document;
    qq().screen()->trigger("approve");
    app.t.loop->runUntilIdle();
    app.t.loop->advance(2);
    if (c.given) {
      ASSERT_EQ(web().scripts.size(), 1u);
      EXPECT_EQ(web().scripts[0].rfind("appqqapplogin(", 0), 0u);
      EXPECT_EQ(app.t.log->lines.size(), lines);
    } else {
      EXPECT_TRUE(web().scripts.empty()) << "evaluated in " << c.document;
      ASSERT_EQ(app.t.log->lines.size(), lines + 1) << "one line is logged";
      EXPECT_NE(app.t.log->lines.back().find("login script"), std::string::npos) << app.t.log->lines.back();
    }
  }
  for (const auto& line : app.t.log->lines) EXPECT_EQ(line.find(qq().accessToken), std::string::npos) << line;
  // The person did sign in: the session is saved all the same.
  EXPECT_EQ(app.t.keychain->items.at({"com.pellowick.pellowick", "QQToken"}), qq().accessToken);
}

TEST_F(Bridge, APagePoppedDuringItsLoginHearsNothing) {
  auto nav = app.delegate->mainNavigation();
  auto pushed = std::make_shared<PWKWebViewController>();
  pushed->setUrl(config::serviceOrigin() + "/task/");
  nav->pushViewController(pushed, false);
  app.t.loop->runUntilIdle();
  qq().signIn = SignIn::Approve;
  auto& pushedWeb = AppFixture::web(pushed);
  pushedWeb.mainDocument = config::serviceOrigin() + "/task/";
  std::weak_ptr<PWKWebViewController> weak = pushed;
  std::weak_ptr<TestWebView> weakWeb = std::static_pointer_cast<TestWebView>(pushed->webView());
  pushedWeb.navigate("pwkcallback://qqlogin?bkurl=b", NavigationType::LinkClicked);
  nav->popViewControllerAnimated(false);
  pushed.reset();
  app.t.loop->runUntilIdle();
  EXPECT_FALSE(weak.lock()) << "a pending login keeps no page alive";
  EXPECT_TRUE(web().scripts.empty());
}

TEST_F(Bridge, SharesReachTheClientsWithDecodedValues) {
  auto client = PWKUser::sharedUser()->qqLoginClient();
  client->setAccessToken("T");
  client->setExpirationDate(app.t.loop->now() + 100);
  tap("pwkcallback://"
      "shareQQZone?url=http%3A%2F%2Fm.example%2Fp%3Fid%3D1&title=%E6%A0%87%E9%A2%98&desc=d%20e&pic="
      "http%3A%2F%2Fm.example%2Fa.png");
  tap("pwkcallback://shareWeixin?Hello%20world");
  tap("pwkcallback://shareWeixin?text=Hi");
  tap("pwkcallback://shareWeixinToFriends?text=Hi%21&url=x%3Dy");
  EXPECT_EQ(qq().calls.back(),
            "sendReqToQZone http://m.example/p?id=1 | 标题 | d e | http://m.example/a.png");
  const auto& sent = app.t.weixin->sentRequests;
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].text, "Hello world");
  EXPECT_TRUE(sent[0].textOnly);
  EXPECT_EQ(sent[0].scene, 0);
  EXPECT_EQ(sent[1].text, "text=Hi");
  EXPECT_FALSE(sent[2].textOnly);
  EXPECT_EQ(sent[2].scene, 1);
  EXPECT_EQ(sent[2].message->title, "Hi!");
  EXPECT_EQ(sent[2].message->description, "Hi!");
  EXPECT_EQ(std::get<WeixinWebPage>(sent[2].message->content).pageUrl, "x=y");
}

TEST_F(Bridge, ShareRowsDoNothingWithoutUsableParameters) {
  for (const char* url :
       {"pwkcallback://shareQQZone?url=u&title=t&desc=d",
        "pwkcallback://shareQQZone?url=%zz&title=t&desc=d&pic=p", "pwkcallback://shareWeixin?%E4",
        "pwkcallback://shareWeixinToFriends?text=a", "pwkcallback://ShareWeixin?a"}) {
    tap(url);
  }
  EXPECT_TRUE(app.t.weixin->sentRequests.empty());
  EXPECT_EQ(std::count_if(qq().calls.begin(), qq().calls.end(),
                          [](const std::string& c) { return c.rfind("sendReqToQZone", 0) == 0; }),
            0);
  EXPECT_EQ(authorizations(), 0);
}

// ---- Return-URL routing

TEST_F(Bridge, WeixinReturnURLsGoToTheWeixinClientWhateverTheSchemeCase) {
  std::string upper = config::weixinAppId();
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  const auto qqBefore = qq().calls.size();
  for (const std::string& scheme : {config::weixinAppId(), upper, "Wx" + config::weixinAppId().substr(2)}) {
    const std::string url = scheme + "://request?kind=launch";
    EXPECT_TRUE(app.delegate->applicationHandleOpenURL(url));
    EXPECT_TRUE(app.delegate->applicationOpenURLSourceApplicationAnnotation(url, "com.tencent.xin"));
    EXPECT_EQ(app.t.weixin->calls.back(), "handleOpenURL " + url);
  }
  EXPECT_EQ(app.t.alerts->plain.size(), 6u);
  EXPECT_EQ(qq().calls.size(), qqBefore) << "QQ hears nothing of WeChat's URLs";
  // What the WeChat client answers is the entry's answer.
  EXPECT_FALSE(app.delegate->applicationHandleOpenURL(config::weixinAppId() + "://nothing"));
}

TEST_F(Bridge, EveryOtherURLReachesTheQQMessageInterfaceThenTheLoginClientIfItClaimsIt) {
  qq().signIn = SignIn::NeverAnswer;
  PWKUser::sharedUser()->loginQQWithCompletionHandler([](bool) {});
  const std::string login = "TENCENT" + config::qqAppId() + "://login?result=failed";
  const std::string inputs[] = {
      login,
      "",
      "http://m.example/",
      "nonsense",
      "tencent" + config::qqAppId() + "://login?result=%zz&%%%",
      "x://" + std::string(1 << 20, 'a'),
      "tencent" + config::qqAppId() + "://share?result=%E4",
  };
  for (const auto& url : inputs) {
    const auto before = qq().calls.size();
    EXPECT_TRUE(app.delegate->applicationHandleOpenURL(url));
    EXPECT_TRUE(app.delegate->applicationOpenURLSourceApplicationAnnotation(url, ""));
    ASSERT_GE(qq().calls.size(), before + 2);
    EXPECT_EQ(qq().calls[before], "message handleOpenURL " + url);
    EXPECT_EQ(qq().calls[before + 1], "canHandleOpenURL " + url);
  }
  EXPECT_EQ(std::count(qq().calls.begin(), qq().calls.end(), "handleOpenURL " + login), 2);
  EXPECT_TRUE(app.t.weixin->calls.size() == 1u) << "only the launch's registration";
}

}  // namespace
}  // namespace pwk
