/*
 * Checks that PWKUser::addShareToQQZone sends a QQ Zone request right away when a login session is
 * usable, and otherwise waits for a login first. Every test runs against the QQClientStandIn held
 * by an AppFixture and reads that object's calls log, where the last entry kSent is the text form
 * of a sent request. When no session exists, the tests finish the login themselves by calling
 * qqProfileAnswered on the user object. SetUp launches the app online before it reads
 * PWKUser::sharedUser, so user is the object that the launched app works with.
 */
#include <gtest/gtest.h>

#include "config/Config.h"
#include "tests/support/AppFixture.h"
#include "user/PWKUser.h"

namespace pwk {
namespace {

using test::AppFixture;
using SignIn = QQClientStandIn::SignIn;

// The exact calls-log entry that share() produces: the request name, then the link, title,
// description and image joined by " | ".
const std::string kSent = "sendReqToQZone http://m.example/p?id=1 | 标题 | 描述 | http://m.example/a.png";

struct QQZoneShare : testing::Test {
  AppFixture app;
  std::shared_ptr<PWKUser> user;
  void SetUp() override {
    app.launchOnline();
    user = PWKUser::sharedUser();
  }
  QQClientStandIn& qq() { return *app.t.qq; }
  void share() {
    user->addShareToQQZone("http://m.example/p?id=1", "标题", "描述", "http://m.example/a.png");
  }
  // Counts only exact matches in the calls log, so a request sent twice counts as 2.
  long count(const std::string& call) { return std::count(qq().calls.begin(), qq().calls.end(), call); }
  // True if any logged call starts with "authorize". rfind at position 0 tests only the prefix.
  // This is how a test proves that no sign-in was asked for.
  bool authorized() {
    return std::any_of(qq().calls.begin(), qq().calls.end(),
                       [](const std::string& c) { return c.rfind("authorize", 0) == 0; });
  }
};

TEST_F(QQZoneShare, WithTheCurrentSessionItGoesAtOnce) {
  auto client = user->qqLoginClient();
  client->setAccessToken("T");
  // An expiry 100 past the loop's clock keeps the session valid, so the share is sent during the
  // call with no authorization.
  client->setExpirationDate(app.t.loop->now() + 100);
  share();
  EXPECT_EQ(qq().calls.back(), kSent);
  EXPECT_FALSE(authorized());
  EXPECT_TRUE(app.t.statusOverlay->events.empty());
}

TEST_F(QQZoneShare, WithAnUnexpiredSavedSessionItGoesAtOnce) {
  // The saved session is split between two stores: the token and tag in the keychain, and the
  // openid, tag and expiry in defaults. The last check shows that the share loads the saved token
  // into the login client.
  app.t.keychain->items[{"com.pellowick.pellowick", "QQToken"}] = "SAVED";
  app.t.keychain->items[{"com.pellowick.pellowick", "QQSessionTag"}] = "T";
  app.t.defaults->strings["QQOpenID"] = "OID";
  app.t.defaults->strings["QQSessionTag"] = "T";
  app.t.defaults->doubles["QQExpirationDate"] = app.t.loop->now() + 100;
  share();
  EXPECT_EQ(qq().calls.back(), kSent);
  EXPECT_FALSE(authorized());
  EXPECT_EQ(user->qqLoginClient()->accessToken(), "SAVED");
}

TEST_F(QQZoneShare, WithoutASessionItLogsInAndSharesAfterTheProfileWhateverItsCode) {
  // Each return code gets its own launched fixture. profileNeverAnswers holds the login at the
  // profile step until qqProfileAnswered is called by hand.
  for (int code : {0, 1}) {
    AppFixture fresh;
    fresh.launchOnline();
    fresh.t.qq->signIn = SignIn::Approve;
    fresh.t.qq->profileReturnCode = code;
    fresh.t.qq->profileNeverAnswers = true;
    PWKUser::sharedUser()->addShareToQQZone("http://m.example/p?id=1", "标题", "描述",
                                            "http://m.example/a.png");
    fresh.t.loop->runUntilIdle();
    auto& calls = fresh.t.qq->calls;
    // The approval alone sends nothing: the share waits for the profile answer.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), kSent), 0) << "not before the profile answer";
    PWKUser::sharedUser()->qqProfileAnswered(code, nlohmann::json::object());
    EXPECT_EQ(calls.back(), kSent);
    // The status text is already the last entry on the window once the request is logged, so it
    // was shown first.
    EXPECT_EQ(fresh.t.statusOverlay->onWindow.back(), "登录成功") << "the status texts show before the share";
  }
}

TEST_F(QQZoneShare, AFailedLoginSharesNothingAndALaterSuccessSharesAgain) {
  qq().signIn = SignIn::Fail;
  share();
  app.t.loop->runUntilIdle();
  EXPECT_EQ(count(kSent), 0);
  EXPECT_EQ(app.t.statusOverlay->onWindow, std::vector<std::string>{"登录失败"});
  // The kept completion answers every later success of the login client.
  user->qqProfileAnswered(0, nlohmann::json::object());
  // Two later answers send two shares: the stored completion is not cleared once it has run.
  user->qqProfileAnswered(0, nlohmann::json::object());
  EXPECT_EQ(count(kSent), 2);
}

TEST_F(QQZoneShare, AShareThatLogsInReplacesAPendingLoginsCompletion) {
  std::vector<bool> page;
  // NeverAnswer leaves the first login pending, so the share's login takes over its completion.
  qq().signIn = SignIn::NeverAnswer;
  user->loginQQWithCompletionHandler([&page](bool ok) { page.push_back(ok); });
  share();
  user->qqProfileAnswered(0, nlohmann::json::object());
  EXPECT_TRUE(page.empty()) << "the earlier caller is never told";
  EXPECT_EQ(count(kSent), 1);
}

TEST_F(QQZoneShare, TextsThatAreNotAddressesGoAsNoAddress) {
  auto client = user->qqLoginClient();
  client->setAccessToken("T");
  client->setExpirationDate(app.t.loop->now() + 100);
  // A text that is not a URL and an image URL with a space both go as (none). The title and
  // description pass through unchanged.
  user->addShareToQQZone("not an address", "t", "d", "http://m.example/a b.png");
  EXPECT_EQ(qq().calls.back(), "sendReqToQZone (none) | t | d | (none)");
  // Empty title and description go as empty fields. An empty link and an undecodable percent
  // escape go as (none).
  user->internalAddShareToQQZone("", "", "", "http://m.example/%zz");
  EXPECT_EQ(qq().calls.back(), "sendReqToQZone (none) |  |  | (none)");
}

TEST_F(QQZoneShare, TheShareSheetShowsTheFourValuesAndItsAnswerComesBackToTheMessageInterface) {
  user->internalAddShareToQQZone("http://m.example/p?id=1", "标题", "描述", "http://m.example/a.png");
  auto sheet = qq().screen();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->content().lines, (std::vector<std::string>{"链接：http://m.example/p?id=1", "标题：标题",
                                                              "描述：描述", "图片：http://m.example/a.png"}));
  sheet->trigger("send");
  app.t.loop->runUntilIdle();
  // The answer URL uses the configured app id under the tencent scheme, with result=0.
  const std::string returned = "tencent" + config::qqAppId() + "://share?result=0";
  EXPECT_EQ(count("message handleOpenURL " + returned), 1);
  // The exact match on "handleOpenURL ..." does not count the "message handleOpenURL" entry, so
  // this checks only the login client's own call.
  EXPECT_EQ(count("handleOpenURL " + returned), 0) << "the login client does not claim a share's answer";
  EXPECT_TRUE(app.t.ui->host.modals.empty());
}

}  // namespace
}  // namespace pwk
