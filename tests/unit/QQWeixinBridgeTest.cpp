#include <gtest/gtest.h>

#include <map>
#include <regex>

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

// Stored under the keychain item "user" before launch. The login script passes it as its third
// argument.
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
  // Sets the main document to the service's home page so the bridge accepts the link. navigate
  // must return false, which means the link was handled rather than loaded. With run=false, the
  // work queued on the loop is left pending.
  void tap(const std::string& url, bool run = true) {
    web().mainDocument = config::serviceOrigin() + "/home/";
    EXPECT_FALSE(web().navigate(url, NavigationType::LinkClicked)) << url;
    if (run) app.t.loop->runUntilIdle();
  }
  QQClientStandIn& qq() { return *app.t.qq; }
  // The call a login script makes in a document of the service; "" for any
  // other script.
  static std::string loginCall(const std::string& script) {
    // scriptRunWhere yields the call only when the script guards it with the service-document
    // check. value_or("") makes any other script count as no call.
    return test::scriptRunWhere(script, test::serviceDocumentCheck()).value_or("");
  }
  // Counts calls that start with "authorize", one per sign-in the app started.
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
  auto args = test::scriptCallArguments(loginCall(web().scripts[0]), "appqqapplogin");
  ASSERT_TRUE(args);
  // The five arguments are: the success flag "1", the bkurl as sent with its percent escapes
  // intact, the device id, an empty fourth value, and the JSON profile. The profile is compared
  // with itself here and checked field by field below.
  EXPECT_EQ(*args, (std::vector<std::string>{"1", "%2Fuser%2F", kDevice, "", args->at(4)}))
      << "bkurl undecoded";
  auto object = nlohmann::json::parse(args->at(4));
  EXPECT_EQ(object["token"], qq().accessToken);
  EXPECT_EQ(object["openid"], qq().openId);
  EXPECT_EQ(object["nickname"], "小企鹅");
  // These values are the profile that QQClientStandIn reports for the signed-in person.
  EXPECT_EQ(object["figureurl_qq_1"], "http://q.qlogo.example/qqapp/100000001/0F1E2D3C/40");
}

TEST_F(Bridge, TheLoginResultReachesThePageOnALaterTurnAfterTheCompletionHasReturned) {
  qq().signIn = SignIn::NeverAnswer;
  tap("pwkcallback://qqlogin?bkurl=b");
  // NeverAnswer keeps the login pending, and calling callCompletionHandler(true) by hand ends it.
  // No script exists until the loop runs, so the page is only called on a later turn.
  PWKUser::sharedUser()->callCompletionHandler(true);
  EXPECT_TRUE(web().scripts.empty()) << "not inside the completion";
  app.t.loop->runUntilIdle();
  EXPECT_EQ(web().scripts.size(), 1u);
}

TEST_F(Bridge, FailedCancelledOrBkurlLessLoginsEvaluateNothing) {
  // Each failing outcome still asks for authorization, three in all, but none of them evaluates a
  // script.
  for (SignIn outcome : {SignIn::Fail, SignIn::Cancel, SignIn::NoNetwork}) {
    qq().signIn = outcome;
    tap("pwkcallback://qqlogin?bkurl=b");
  }
  EXPECT_EQ(authorizations(), 3);
  // No bkurl, a key in capitals, and a mixed-case command: none of these starts a login, so the
  // key and the command are matched case-sensitively.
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
  // value() throws if the script has no appqqapplogin call, which fails the test. Argument 1 is
  // the empty bkurl.
  EXPECT_EQ(test::scriptCallArguments(loginCall(web().scripts[0]), "appqqapplogin").value().at(1), "");
}

// The login script carries the access token. A service page may move in place
// to another document while the person signs in: the script goes only to a
// document that may use the bridge, by the same decision and the same reading
// of the committed document as the bridge's.
TEST_F(Bridge, TheLoginScriptReachesOnlyADocumentThatMayUseTheBridge) {
  // One document the page may have moved to, and the guard expected around the script there.
  struct Case {
    const char* what;
    std::string document;
    // The check the page makes as the script runs; none: the script is not given.
    std::optional<std::string> check;
  };
  const std::string service = config::serviceOrigin();
  // Only the first three cases get a script. The bundle checks show the path written as an escaped
  // script string literal, with the quote, U+2028 and backslash escaped.
  const Case cases[] = {
      {"another page of the service", service + "/task/?id=3#top", test::serviceDocumentCheck()},
      // Every file shares one origin: a bundle page passes only as the very document.
      {"a page of the bundle", "file:///bundle/login.html",
       "location.href === \"file:///bundle/login.html\""},
      {"a bundle page whose address needs escaping", "file:///bundle/\"x\u2028\\.html",
       "location.href === \"file:///bundle/\\\"x\\u2028\\\\.html\""},
      {"another origin", "http://elsewhere.example/steal.html", std::nullopt},
      {"the service's host on another port", service + ":8080/home/", std::nullopt},
      {"the service's host over https", "https" + service.substr(service.find(':')) + "/home/", std::nullopt},
      {"a host that only begins like the service's", service + ".evil.example/", std::nullopt},
      {"about:blank", "about:blank", std::nullopt},
      {"a data page", "data:text/html,<b>x</b>", std::nullopt},
      {"a file outside the bundle", "file:///tmp/bundle/login.html", std::nullopt},
      {"a path that leaves the bundle", "file:///bundle/../tmp/x.html", std::nullopt},
      {"nothing committed", "", std::nullopt},
  };
  // Each case starts a login on the home page and then changes the committed document before the
  // approval, so the decision uses the document current when the answer arrives.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    web().scripts.clear();
    const auto lines = app.t.log->lines.size();
    tap("pwkcallback://qqlogin?bkurl=b");
    ASSERT_TRUE(qq().screen());
    web().mainDocument = c.document;
    qq().screen()->trigger("approve");
    app.t.loop->runUntilIdle();
    // Moving the clock on lets any delayed step run before the checks.
    app.t.loop->advance(2);
    if (c.check) {
      ASSERT_EQ(web().scripts.size(), 1u);
      auto call = test::scriptRunWhere(web().scripts[0], *c.check);
      ASSERT_TRUE(call) << web().scripts[0];
      EXPECT_TRUE(test::scriptCallArguments(*call, "appqqapplogin")) << *call;
      EXPECT_EQ(app.t.log->lines.size(), lines);
    } else {
      EXPECT_TRUE(web().scripts.empty()) << "evaluated in " << c.document;
      // A refusal logs exactly one line that mentions the login script.
      ASSERT_EQ(app.t.log->lines.size(), lines + 1) << "one line is logged";
      EXPECT_NE(app.t.log->lines.back().find("login script"), std::string::npos) << app.t.log->lines.back();
    }
  }
  // No line logged in any case carries the access token.
  for (const auto& line : app.t.log->lines) EXPECT_EQ(line.find(qq().accessToken), std::string::npos) << line;
  // The person did sign in: the session is saved all the same.
  EXPECT_EQ(app.t.keychain->items.at({"com.pellowick.pellowick", "QQToken"}), qq().accessToken);
}

TEST_F(Bridge, APagePoppedDuringItsLoginHearsNothing) {
  auto nav = app.delegate->mainNavigation();
  auto pushed = std::make_shared<PWKWebViewController>();
  pushed->setUrl(config::serviceOrigin() + "/task/");
  // A second service page is pushed, and its own web view starts the login.
  nav->pushViewController(pushed, false);
  app.t.loop->runUntilIdle();
  qq().signIn = SignIn::Approve;
  auto& pushedWeb = AppFixture::web(pushed);
  pushedWeb.mainDocument = config::serviceOrigin() + "/task/";
  // Weak references show whether anything still holds the page once it is popped.
  std::weak_ptr<PWKWebViewController> weak = pushed;
  std::weak_ptr<TestWebView> weakWeb = std::static_pointer_cast<TestWebView>(pushed->webView());
  pushedWeb.navigate("pwkcallback://qqlogin?bkurl=b", NavigationType::LinkClicked);
  nav->popViewControllerAnimated(false);
  // Drops the test's strong reference, so only the pending login could keep the page alive.
  pushed.reset();
  app.t.loop->runUntilIdle();
  EXPECT_FALSE(weak.lock()) << "a pending login keeps no page alive";
  // The home page under it gets no script either.
  EXPECT_TRUE(web().scripts.empty());
}

TEST_F(Bridge, SharesReachTheClientsWithDecodedValues) {
  auto client = PWKUser::sharedUser()->qqLoginClient();
  client->setAccessToken("T");
  client->setExpirationDate(app.t.loop->now() + 100);
  // Every parameter is percent-decoded before the request, as the expected line at the end shows.
  tap("pwkcallback://"
      "shareQQZone?url=http%3A%2F%2Fm.example%2Fp%3Fid%3D1&title=%E6%A0%87%E9%A2%98&desc=d%20e&pic="
      "http%3A%2F%2Fm.example%2Fa.png");
  // shareWeixin uses the whole query as the text, so "text=Hi" keeps its key (sent[1]).
  tap("pwkcallback://shareWeixin?Hello%20world");
  tap("pwkcallback://shareWeixin?text=Hi");
  // With text and url, the share goes as a web page to scene 1, and the text is used as both title
  // and description.
  tap("pwkcallback://shareWeixinToFriends?text=Hi%21&url=x%3Dy");
  EXPECT_EQ(qq().calls.back(),
            "sendReqToQZone http://m.example/p?id=1 | 标题 | d e | http://m.example/a.png");
  const auto& sent = app.t.weixin->sentRequests;
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].text, "Hello world");
  EXPECT_TRUE(sent[0].textOnly);
  // Scene 0 is shareWeixin, and scene 1 is shareWeixinToFriends.
  EXPECT_EQ(sent[0].scene, 0);
  EXPECT_EQ(sent[1].text, "text=Hi");
  EXPECT_FALSE(sent[2].textOnly);
  EXPECT_EQ(sent[2].scene, 1);
  EXPECT_EQ(sent[2].message->title, "Hi!");
  EXPECT_EQ(sent[2].message->description, "Hi!");
  EXPECT_EQ(std::get<WeixinWebPage>(sent[2].message->content).pageUrl, "x=y");
}

TEST_F(Bridge, ShareRowsDoNothingWithoutUsableParameters) {
  // Each link lacks something usable: no pic, a bad escape, a percent escape that does not decode
  // to text, no url, or a command in another case.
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
  // Nor does any of these links start a login.
  EXPECT_EQ(authorizations(), 0);
}

// ---- Return-URL routing

TEST_F(Bridge, WeixinReturnURLsGoToTheWeixinClientWhateverTheSchemeCase) {
  // The app id in capitals, with a mixed-case "Wx" prefix as the third variant.
  std::string upper = config::weixinAppId();
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  const auto qqBefore = qq().calls.size();
  for (const std::string& scheme : {config::weixinAppId(), upper, "Wx" + config::weixinAppId().substr(2)}) {
    const std::string url = scheme + "://request?kind=launch";
    EXPECT_TRUE(app.delegate->applicationHandleOpenURL(url));
    // Both delegate entries return true for these schemes and pass the URL to the WeChat client.
    EXPECT_TRUE(app.delegate->applicationOpenURLSourceApplicationAnnotation(url, "com.tencent.xin"));
    EXPECT_EQ(app.t.weixin->calls.back(), "handleOpenURL " + url);
  }
  // Six plain alerts, one for each entry call above.
  EXPECT_EQ(app.t.alerts->plain.size(), 6u);
  EXPECT_EQ(qq().calls.size(), qqBefore) << "QQ hears nothing of WeChat's URLs";
  // What the WeChat client answers is the entry's answer.
  EXPECT_FALSE(app.delegate->applicationHandleOpenURL(config::weixinAppId() + "://nothing"));
}

TEST_F(Bridge, EveryOtherURLReachesTheQQMessageInterfaceThenTheLoginClientIfItClaimsIt) {
  // A pending sign-in gives the login client something to claim.
  qq().signIn = SignIn::NeverAnswer;
  PWKUser::sharedUser()->loginQQWithCompletionHandler([](bool) {});
  // The scheme in capitals is still claimed by the login client.
  const std::string login = "TENCENT" + config::qqAppId() + "://login?result=failed";
  // These are an empty string, a non-QQ URL, plain text, bad escapes, a 1 MiB host, and a share
  // answer with an escape that does not decode.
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
    // What the login client answers for its own URLs is the entry's answer:
    // these answer no sign-in. Every other URL is answered yes.
    const bool claimed = url.find("://login?") != std::string::npos;
    EXPECT_EQ(app.delegate->applicationHandleOpenURL(url), !claimed) << url.substr(0, 80);
    EXPECT_EQ(app.delegate->applicationOpenURLSourceApplicationAnnotation(url, ""), !claimed)
        << url.substr(0, 80);
    // Each URL goes first to the message interface, and then canHandleOpenURL is asked.
    ASSERT_GE(qq().calls.size(), before + 2);
    EXPECT_EQ(qq().calls[before], "message handleOpenURL " + url);
    EXPECT_EQ(qq().calls[before + 1], "canHandleOpenURL " + url);
  }
  // The login URL reaches the login client once for each of the two entries.
  EXPECT_EQ(std::count(qq().calls.begin(), qq().calls.end(), "handleOpenURL " + login), 2);
  // The single WeChat call is the one the launch made.
  EXPECT_TRUE(app.t.weixin->calls.size() == 1u) << "only the launch's registration";
}

// ---- The QQ stand-in's return URLs

constexpr const char* kForgedToken = "F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF";
constexpr const char* kForgedOpenId = "0000000000000000000000000000BEEF";

// A login return URL under the configured app's tencent scheme.
std::string loginURL(const std::string& query) { return "tencent" + config::qqAppId() + "://login?" + query; }

// What a local process forges: an approval in the stand-in's own form,
// without the value of any sign-in.
std::string forgedApproval() {
  // This URL has no state parameter.
  return loginURL(std::string("result=approved&access_token=") + kForgedToken + "&openid=" + kForgedOpenId +
                  "&expires_in=9");
}

// The URL with one query parameter replaced (or removed, with no value).
std::string withParam(const std::string& url, const std::string& key, std::optional<std::string> value) {
  const auto q = url.find('?');
  std::string out = url.substr(0, q + 1);
  bool first = true;
  auto add = [&](const std::string& piece) {
    out += (first ? "" : "&") + piece;
    first = false;
  };
  bool replaced = false;
  std::size_t start = q + 1;
  // Using <= also visits a trailing empty piece after a final '&'.
  while (start <= url.size()) {
    auto amp = url.find('&', start);
    const std::string piece = url.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    // Matches the prefix "key=", so a bare "key" with no '=' is kept as it is.
    if (piece.rfind(key + "=", 0) == 0) {
      if (value) add(key + "=" + *value);
      replaced = true;
    } else {
      add(piece);
    }
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  // If the key was absent and a value is given, the parameter is appended at the end.
  if (!replaced && value) add(key + "=" + *value);
  return out;
}

// Stands where the app's delegate does and keeps the URLs the entry hands it.
struct HeldURLs : ApplicationDelegate {
  std::vector<std::string> urls;
  bool applicationDidFinishLaunchingWithOptions() override { return true; }
  void applicationWillResignActive() override {}
  void applicationDidEnterBackground() override {}
  void applicationWillEnterForeground() override {}
  void applicationDidBecomeActive() override {}
  void applicationWillTerminate() override {}
  bool applicationOpenURLSourceApplicationAnnotation(const std::string& url, const std::string&) override {
    urls.push_back(url);
    return true;
  }
  bool applicationHandleOpenURL(const std::string& url) override {
    urls.push_back(url);
    return true;
  }
};

// The QQ stand-in's return URLs as they come back to the app, by the URL entry
// or from any local process through `pellowick <url>`: only the answer to the
// sign-in on show counts, and only once. Every other return URL of a login is
// a failure that changes no saved value, calls nothing in the page and is
// logged without its token.
struct QQReturn : Bridge {
  void run() { app.t.loop->runUntilIdle(); }
  std::vector<std::string>& log() { return app.t.log->lines; }

  // The page's "qqlogin" link: the stand-in shows its sign-in screen.
  void startLogin() {
    tap("pwkcallback://qqlogin?bkurl=b");
    // Only Screen mode has to show a screen. The fixed outcomes answer without one.
    if (qq().signIn == QQClientStandIn::SignIn::Screen) {
      ASSERT_TRUE(qq().screen()) << "no sign-in screen";
    }
  }
  // The person answers the sign-in screen; what it sends back is held from
  // the app and returned.
  std::string answerHeld(const std::string& action) {
    // Swaps the URL entry's delegate for HeldURLs, triggers the action, runs the loop and then
    // restores the app delegate. Exactly one URL is expected back.
    auto held = std::make_shared<HeldURLs>();
    app.t.urlEntry->setDelegate(held);
    qq().screen()->trigger(action);
    run();
    app.t.urlEntry->setDelegate(app.delegate);
    EXPECT_EQ(held->urls.size(), 1u);
    return held->urls.empty() ? "" : held->urls.back();
  }
  // A return URL reaches the app, as a second `pellowick <url>` hands it over.
  bool hand(const std::string& url) {
    // Uses the open-URL entry with an empty source, then runs the loop so the page's queued work
    // lands before the checks.
    const bool answer = app.delegate->applicationOpenURLSourceApplicationAnnotation(url, "");
    run();
    return answer;
  }

  // Counts the page scripts whose guarded call is appqqapplogin.
  long loginScripts() {
    return std::count_if(web().scripts.begin(), web().scripts.end(),
                         [](const std::string& s) { return loginCall(s).rfind("appqqapplogin(", 0) == 0; });
  }
  std::string loginScriptToken(std::size_t i = 0) {
    std::vector<std::string> logins;
    for (const auto& s : web().scripts)
      if (loginCall(s).rfind("appqqapplogin(", 0) == 0) logins.push_back(loginCall(s));
    if (i >= logins.size()) return "(none)";
    auto args = test::scriptCallArguments(logins[i], "appqqapplogin");
    // Returns "(none)" when there is no i-th login script, and "(unreadable)" when its arguments
    // cannot be read.
    return args ? nlohmann::json::parse(args->at(4)).value("token", "(none)") : "(unreadable)";
  }

  // Every value that a login saves or that a page can be given.
  struct Saved {
    std::map<std::pair<std::string, std::string>, std::string> keychain;
    std::map<std::string, std::string> strings;
    std::map<std::string, double> doubles;
    std::string clientToken, clientOpenId;
    std::optional<double> clientExpiry;
    // The defaulted comparison compares every field, so any change in the stores or in the client
    // fails an equality check.
    bool operator==(const Saved&) const = default;
  };
  Saved saved() {
    Saved s{app.t.keychain->items, app.t.defaults->strings, app.t.defaults->doubles, "", "", std::nullopt};
    // Before any login there is no login client, and reading would make one.
    if (std::count(qq().calls.begin(), qq().calls.end(), "makeLoginClient " + config::qqAppId()) == 0)
      return s;
    auto client = PWKUser::sharedUser()->qqLoginClient();
    s.clientToken = client->accessToken();
    s.clientOpenId = client->openId();
    s.clientExpiry = client->expirationDate();
    return s;
  }

  // The URL is refused: nothing saved changes, nothing reaches the page or
  // the status overlay, and one line is logged, without the token.
  void expectRefused(const std::string& url, const std::string& token) {
    SCOPED_TRACE(url);
    // Takes a snapshot of every observable effect before the URL is handed over.
    const Saved before = saved();
    const auto scripts = web().scripts.size();
    const auto events = app.t.statusOverlay->events.size();
    const auto lines = log().size();
    // The entry's answer is false, because the login client returns false for a refused URL.
    EXPECT_FALSE(hand(url)) << "the login client refuses it";
    EXPECT_TRUE(saved() == before) << "a saved value changed";
    EXPECT_EQ(web().scripts.size(), scripts) << "the page was called";
    EXPECT_EQ(app.t.statusOverlay->events.size(), events) << "the user object heard of it";
    ASSERT_EQ(log().size(), lines + 1) << "one line is logged";
    // An empty token skips the log-line check for URLs that carry none.
    if (!token.empty()) {
      EXPECT_EQ(log().back().find(token), std::string::npos) << log().back();
    }
  }

  void expectNoLineCarries(const std::string& token) {
    for (const auto& line : log()) EXPECT_EQ(line.find(token), std::string::npos) << line;
  }
};

TEST_F(QQReturn, TheSignInAnswerCarriesAOneTimeValue) {
  startLogin();
  const std::string first = answerHeld("approve");
  const std::regex form("tencent" + config::qqAppId() +
                        "://login\\?state=([0-9a-f]{32})&result=approved&access_token=" + qq().accessToken +
                        "&openid=" + qq().openId + "&expires_in=86400");
  std::smatch one, two;
  ASSERT_TRUE(std::regex_match(first, one, form)) << first;
  startLogin();
  const std::string second = answerHeld("cancel");
  ASSERT_TRUE(std::regex_match(
      second, two,
      std::regex("tencent" + config::qqAppId() + "://login\\?state=([0-9a-f]{32})&result=cancelled")))
      << second;
  // Two sign-ins give two different state values.
  EXPECT_NE(one[1], two[1]) << "each sign-in has a value of its own";
}

TEST_F(QQReturn, AForgedApprovalBeforeAnyLoginChangesNothing) {
  expectRefused(forgedApproval(), kForgedToken);
  EXPECT_EQ(loginScripts(), 0);
}

TEST_F(QQReturn, AForgedApprovalAfterACancelledLoginChangesNothing) {
  startLogin();
  qq().screen()->trigger("cancel");
  run();
  EXPECT_EQ(app.t.statusOverlay->onWindow, std::vector<std::string>{"登录取消"});
  // Moving the clock on lets any delayed step of the cancel finish before the snapshots.
  app.t.loop->advance(1);

  expectRefused(forgedApproval(), kForgedToken);
  // Nor does a forged answer of another kind reach the user object.
  expectRefused(loginURL("result=failed"), "");
  expectRefused(loginURL("result=cancelled"), "");
  EXPECT_EQ(loginScripts(), 0);
  EXPECT_FALSE(PWKUser::sharedUser()->qqLoginClient()->isSessionValid());
}

TEST_F(QQReturn, AForgedApprovalWhileTheSignInWaitsIsRefusedAndThePersonsAnswerStillCounts) {
  startLogin();
  expectRefused(forgedApproval(), kForgedToken);
  // A state of 32 zeros or an empty state is refused too, so only the state value issued for this
  // sign-in passes.
  expectRefused(withParam(forgedApproval(), "state", std::string(32, '0')), kForgedToken);
  expectRefused(withParam(forgedApproval(), "state", ""), kForgedToken);
  // The refusals leave the pending sign-in open.
  ASSERT_TRUE(qq().screen()) << "the sign-in screen is still on show";

  qq().screen()->trigger("approve");
  run();
  ASSERT_EQ(loginScripts(), 1);
  EXPECT_EQ(loginScriptToken(), qq().accessToken);
  EXPECT_EQ(saved().keychain.at({"com.pellowick.pellowick", "QQToken"}), qq().accessToken);
  expectNoLineCarries(kForgedToken);
}

TEST_F(QQReturn, AnAnswerReplayedAfterASuccessIsRefused) {
  startLogin();
  const std::string answer = answerHeld("approve");
  // The first hand of the held answer is accepted and saved.
  EXPECT_TRUE(hand(answer));
  ASSERT_EQ(loginScripts(), 1);
  EXPECT_EQ(saved().keychain.at({"com.pellowick.pellowick", "QQToken"}), qq().accessToken);
  app.t.loop->advance(2);

  expectRefused(answer, qq().accessToken);
  // A replay with the same state is refused whatever token it carries: the state is spent.
  expectRefused(withParam(answer, "access_token", kForgedToken), kForgedToken);
  expectRefused(withParam(withParam(answer, "access_token", kForgedToken), "openid", kForgedOpenId),
                kForgedToken);
  EXPECT_EQ(loginScripts(), 1);
  EXPECT_EQ(saved().keychain.at({"com.pellowick.pellowick", "QQToken"}), qq().accessToken);
  expectNoLineCarries(qq().accessToken);
  expectNoLineCarries(kForgedToken);
}

TEST_F(QQReturn, AnEarlierSignInsAnswerIsRefusedOnceANewOneIsShown) {
  startLogin();
  const std::string earlier = answerHeld("approve");
  // A new sign-in makes the earlier, never-delivered answer stale.
  startLogin();
  expectRefused(withParam(earlier, "access_token", kForgedToken), kForgedToken);
  expectRefused(earlier, qq().accessToken);
  qq().screen()->trigger("approve");
  run();
  // Only the new approval calls the page.
  EXPECT_EQ(loginScripts(), 1);
}

TEST_F(QQReturn, ForgedMalformedApprovalsKeepTheSavedSession) {
  startLogin();
  qq().screen()->trigger("approve");
  run();
  ASSERT_EQ(loginScripts(), 1);
  app.t.loop->advance(2);
  // None of these carries a state, so each one is refused and the saved session from the real
  // login stays.
  for (const std::string& query :
       {std::string("result=approved&access_token=%ZZ&openid=O&expires_in=9"),
        std::string("result=approved&openid=O&expires_in=9"),
        std::string("result=approved&access_token=") + kForgedToken + "&openid=O&expires_in=nan"}) {
    expectRefused(loginURL(query), kForgedToken);
  }
  EXPECT_EQ(loginScripts(), 1);
  EXPECT_EQ(saved().keychain.at({"com.pellowick.pellowick", "QQToken"}), qq().accessToken);
}

// A malformed answer that does carry the sign-in's value is that sign-in's
// answer: a failed login, which saves nothing, and the value is spent.
TEST_F(QQReturn, AMalformedAnswerToTheSignInIsAFailedLoginThatSavesNothing) {
  struct Case {
    const char* key;
    std::optional<std::string> value;
  };
  // Each case changes or removes one parameter of a real answer and keeps its state.
  const Case cases[] = {
      {"access_token", "%ZZ"}, {"access_token", std::nullopt},
      {"access_token", ""},    {"openid", std::nullopt},
      {"openid", "%E4"},       {"expires_in", "nan"},
      {"expires_in", "inf"},   {"expires_in", "-9"},
      {"expires_in", "0"},     {"expires_in", "9s"},
      {"expires_in", ""},      {"expires_in", std::nullopt},
      {"expires_in", "1e400"}, {"expires_in", "99999999999999999999999"},
  };
  // A session to keep: one real login first.
  startLogin();
  qq().screen()->trigger("approve");
  run();
  ASSERT_EQ(loginScripts(), 1);
  app.t.loop->advance(2);

  // Each round starts a new sign-in, holds the person's approval and hands over the altered copy.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value.value_or("(none)"));
    startLogin();
    const std::string answer = answerHeld("approve");
    const std::string malformed = withParam(answer, c.key, c.value);
    const Saved before = saved();
    const auto events = app.t.statusOverlay->events.size();
    const auto lines = log().size();
    // The return value is not checked, because this URL is the sign-in's own answer, counted as a
    // failure.
    hand(malformed);
    EXPECT_TRUE(saved() == before) << "a saved value changed";
    EXPECT_EQ(loginScripts(), 1) << "the page was called";
    // Exactly one status event, and it is the failure text.
    ASSERT_EQ(app.t.statusOverlay->events.size(), events + 1);
    EXPECT_EQ(app.t.statusOverlay->events.back().text, "登录失败") << "the sign-in failed";
    EXPECT_EQ(log().size(), lines + 1) << "one line is logged";
    app.t.loop->advance(1);
    // Its value is spent: not even the well-formed answer counts now.
    expectRefused(answer, qq().accessToken);
  }
  expectNoLineCarries(qq().accessToken);
}

TEST_F(QQReturn, TheFixedOutcomesAnswerTheirOwnSignInOnce) {
  qq().signIn = QQClientStandIn::SignIn::Approve;
  startLogin();
  ASSERT_EQ(loginScripts(), 1);
  std::string sent;
  for (const auto& c : qq().calls)
    if (c.rfind("return ", 0) == 0) sent = c.substr(7);
  EXPECT_NE(sent.find("state="), std::string::npos) << sent;
  app.t.loop->advance(2);
  // Replaying the fixed answer after it was used is refused.
  expectRefused(sent, qq().accessToken);
}

}  // namespace
}  // namespace pwk
