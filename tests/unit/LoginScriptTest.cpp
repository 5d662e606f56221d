/*
 * Checks the login script and login address that PWKUser builds from its login client's token and
 * open id, its stored profile and the device id kept in the keychain. The Script fixture writes
 * that device id, fetches the shared user and gives it a session. Each test then sets a profile
 * and splits the composed script back into call arguments with scriptCallArguments, so it sees
 * what a page would receive.
 */
#include <gtest/gtest.h>

#include "config/Config.h"
#include "tests/support/AppFixture.h"
#include "tests/support/ScriptCall.h"
#include "user/PWKUser.h"

namespace pwk {
namespace {

using test::FreshProcess;
using test::scriptCallArguments;

// Written to the keychain in SetUp and expected back unchanged as the script's third argument and
// as the did value of the login address.
constexpr const char* kDevice = "0F0E0D0C-0B0A-0908-0706-050403020100";

// A user object whose login client holds a session and whose profile is set.
struct Script : testing::Test {
  FreshProcess p;
  std::shared_ptr<PWKUser> user;
  void SetUp() override {
    p.t.keychain->items[{"com.pellowick.pellowick", "user"}] = kDevice;
    user = PWKUser::sharedUser();
    session("TOKEN", "OPENID");
  }
  // Overwrites both values on the shared user's login client; tests call it again to change the
  // token between cases.
  void session(const std::string& token, const std::string& openId) {
    user->qqLoginClient()->setAccessToken(token);
    user->qqLoginClient()->setOpenId(openId);
  }
  // What the page's appqqapplogin receives, its object text read as JSON.
  nlohmann::json objectArgument(const std::string& script) {
    auto args = scriptCallArguments(script, "appqqapplogin");
    EXPECT_TRUE(args) << script;
    // Any count other than five gives null, so a caller's is_object() check fails instead of at(4)
    // throwing.
    if (!args || args->size() != 5) return nullptr;
    // With exceptions off, invalid text gives a discarded value, which is not an object either.
    return nlohmann::json::parse(args->at(4), nullptr, false);
  }
};

TEST_F(Script, PlainValuesGiveTheExactText) {
  struct Case {
    nlohmann::json profile;
    std::string token, backURL, objectText;
  };
  // The second case shows profile keys after token and openid in alphabetical order, numbers as
  // strings ("7", "1.5"), "/" written as "\/" and non-ASCII text unescaped; the back URL goes in
  // verbatim, even when already percent-encoded.
  const Case cases[] = {
      {nlohmann::json::object(), "TOKEN", "http://m.example/user/", R"({"token":"TOKEN","openid":"OPENID"})"},
      {{{"nickname", "小明"}, {"figureurl", "http://q.example/a/b"}, {"level", 7}, {"ratio", 1.5}},
       "TOKEN",
       "",
       R"({"token":"TOKEN","openid":"OPENID","figureurl":"http:\/\/q.example\/a\/b","level":"7","nickname":"小明","ratio":"1.5"})"},
      // Step E escapes the token: a blank is %20, "/" stays.
      {nlohmann::json::object(), "a b/c#", "%2Fuser%2F", R"({"token":"a%20b/c%23","openid":"OPENID"})"},
  };
  for (const auto& c : cases) {
    session(c.token, "OPENID");
    user->setUserInfo(c.profile);
    EXPECT_EQ(user->composeJSScript(c.backURL),
              "appqqapplogin('1', '" + c.backURL + "', '" + kDevice + "', '', '" + c.objectText + "')");
  }
}

TEST_F(Script, OutsideTextArrivesAsDataAndCannotChangeTheScript) {
  const std::string hostile[] = {
      "a','b');alert(1);//", "</script><script>alert(1)</script>",
      "say \"hi\"",          "back\\slash\\",
      "two\nlines\r\u2028",  "it's",
  };
  for (const auto& text : hostile) {
    user->setUserInfo(nlohmann::json{{"nickname", text}, {text, "as key"}});
    const std::string script = user->composeJSScript(text);
    auto args = scriptCallArguments(script, "appqqapplogin");
    ASSERT_TRUE(args) << script;
    // Five arguments, each equal to its input, show that quotes, backslashes, line breaks and a
    // closing script tag did not split or end the call.
    ASSERT_EQ(args->size(), 5u) << script;
    EXPECT_EQ(args->at(0), "1");
    EXPECT_EQ(args->at(1), text) << "the back URL";
    EXPECT_EQ(args->at(2), kDevice);
    auto object = objectArgument(script);
    ASSERT_TRUE(object.is_object()) << args->at(4);
    EXPECT_EQ(object["nickname"], text);
    EXPECT_EQ(object[text], "as key");
    EXPECT_EQ(object["token"], "TOKEN");
  }
}

TEST_F(Script, ProfileValuesOfEveryShapeGiveValidJson) {
  user->setUserInfo(nlohmann::json::parse(
      R"({"list":[1,"a/b"],"dict":{"k":"v"},"none":null,"yes":true,"n":-3,"text":"x"})"));
  auto object = objectArgument(user->composeJSScript("b"));
  ASSERT_TRUE(object.is_object());
  EXPECT_EQ(object["list"], R"([1,"a/b"])");
  EXPECT_EQ(object["dict"], R"({"k":"v"})");
  EXPECT_EQ(object["none"], "null");
  // true becomes "1", null becomes "null", and nested lists and objects arrive as their compact
  // JSON text.
  EXPECT_EQ(object["yes"], "1");
  EXPECT_EQ(object["n"], "-3");
  EXPECT_EQ(object["text"], "x");
}

TEST_F(Script, LoginAddressOnTheSecondSite) {
  session("T K", "OID");
  user->setUserInfo(nlohmann::json{{"nickname", "n/m"}});
  // The token is escaped twice: "T K" becomes "T%20K" inside the object, then encoding the object
  // turns "%" into "%25", giving "T%2520K". Unlike the script, "/" in the nickname is not written
  // as "\/"; in ckurl only "#" becomes %23.
  EXPECT_EQ(user->composeLoginUrl("http://m.example/a?b=1#c"),
            "http://" + config::secondSiteHost() +
                "/app/qq/android/?type=login&ckurl=http://m.example/a?b=1%23c&phoneid=1&did=" + kDevice +
                "&qqlogin=%7B%22token%22:%22T%2520K%22,%22openid%22:%22OID%22,%22nickname%22:%22n/m%22%7D");
}

}  // namespace
}  // namespace pwk
