#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>

#include "config/Config.h"
#include "tests/support/AppFixture.h"
#include "tests/support/ScriptCall.h"
#include "user/PWKUser.h"
#include "user/QQSessionStore.h"

namespace pwk {
namespace {

using test::AppFixture;
using Event = test::TestStatusOverlay::Event;
using SignIn = QQClientStandIn::SignIn;

// A fixed device string stored as the keychain's "user" item; it reappears in the composed login
// script.
constexpr const char* kDevice = "0F0E0D0C-0B0A-0908-0706-050403020100";

// A launched app whose user object logs in through the QQ stand-in.
struct QQLogin : testing::Test {
  AppFixture app;
  std::shared_ptr<PWKUser> user;
  std::vector<bool> results;
  // The virtual clock right after launch; expiries and overlay times are checked against it.
  double t0 = 0;

  void SetUp() override {
    app.t.keychain->items[{"com.pellowick.pellowick", "user"}] = kDevice;
    app.launchOnline();
    user = PWKUser::sharedUser();
    t0 = app.t.loop->now();
  }
  QQClientStandIn& qq() { return *app.t.qq; }
  test::TestStatusOverlay& overlay() { return *app.t.statusOverlay; }
  // Results go to the fixture's list unless another list is given, so that two logins can be told
  // apart.
  void login(std::vector<bool>* into = nullptr) {
    auto* out = into ? into : &results;
    user->loginQQWithCompletionHandler([out](bool ok) { out->push_back(ok); });
  }
  void run() { app.t.loop->runUntilIdle(); }
  std::optional<std::string> savedToken() {
    auto it = app.t.keychain->items.find({"com.pellowick.pellowick", "QQToken"});
    return it == app.t.keychain->items.end() ? std::nullopt : std::optional(it->second);
  }
};

TEST_F(QQLogin, SignInScreenOffersApproveOnEnterAndCancelOnEscape) {
  login();
  auto screen = qq().screen();
  ASSERT_TRUE(screen);
  EXPECT_EQ(app.t.ui->host.modals.back(), screen->view());
  const auto& content = screen->content();
  EXPECT_EQ(content.lines.at(0), "QQ");
  EXPECT_EQ(content.lines.at(2), "get_user_info、get_simple_userinfo、add_share");
  ASSERT_EQ(content.actions.size(), 2u);
  EXPECT_EQ(content.actions[0].id, "approve");
  EXPECT_EQ(content.actions[0].key, StandInAction::Key::Enter);
  EXPECT_EQ(content.actions[1].id, "cancel");
  EXPECT_EQ(content.actions[1].key, StandInAction::Key::Escape);
  EXPECT_TRUE(overlay().events.empty()) << "no status text while signing in";
  EXPECT_TRUE(results.empty());
}

TEST_F(QQLogin, ApprovedLoginSavesTheSessionAsksForTheProfileAndSucceedsAfterIt) {
  login();
  qq().screen()->trigger("approve");
  run();

  const std::string scheme = "tencent" + config::qqAppId();
  ASSERT_GE(qq().calls.size(), 3u);
  const std::string returned = qq().calls[2].substr(std::string("return ").size());
  EXPECT_TRUE(std::regex_match(
      returned, std::regex(scheme + "://login\\?state=[0-9a-f]{32}&result=approved&access_token=" +
                           qq().accessToken + "&openid=" + qq().openId + "&expires_in=86400")))
      << returned;
  // The return URL goes through the app's URL handler, is checked and then handled by the client,
  // and only then is the profile asked for.
  EXPECT_EQ(qq().calls, (std::vector<std::string>{
                            "makeLoginClient " + config::qqAppId(),
                            "authorize get_user_info,get_simple_userinfo,add_share",
                            "return " + returned,
                            "message handleOpenURL " + returned,
                            "canHandleOpenURL " + returned,
                            "handleOpenURL " + returned,
                            "getUserInfo",
                        }));
  EXPECT_TRUE(app.t.ui->host.modals.empty()) << "the sign-in screen is gone";
  EXPECT_EQ(results, std::vector<bool>{true});
  EXPECT_EQ(user->userInfo(), QQClientStandIn::sampleProfile());

  // The session: the token in the keychain only, the rest in the defaults.
  EXPECT_EQ(savedToken(), qq().accessToken);
  EXPECT_EQ(app.t.defaults->strings.at("QQOpenID"), qq().openId);
  // The expiry is the launch time plus the 86400 seconds given in the return URL.
  EXPECT_EQ(app.t.defaults->doubles.at("QQExpirationDate"), t0 + 86400);
  EXPECT_FALSE(app.t.defaults->strings.count("QQToken"));
  EXPECT_FALSE(app.t.defaults->doubles.count("QQToken"));
  // No log line may contain the token.
  for (const auto& line : app.t.log->lines) EXPECT_EQ(line.find(qq().accessToken), std::string::npos) << line;
}

TEST_F(QQLogin, StatusTextsAndTheirTimesOnTheVirtualClock) {
  qq().signIn = SignIn::Approve;
  qq().profileNeverAnswers = true;
  login();
  run();
  EXPECT_EQ(overlay().onWindow, std::vector<std::string>{"请稍候..."});
  EXPECT_TRUE(results.empty()) << "nothing is reported before the profile answer";

  app.t.loop->advance(2);
  // A profile answer given by hand at t0+2 reports true at once.
  user->qqProfileAnswered(0, {{"nickname", "n"}});
  EXPECT_EQ(results, std::vector<bool>{true});
  app.t.loop->advance(1);
  // Here "later" is asked to stay 30 seconds, yet it is hidden at t0+10 by the ten-second hide the
  // waiting text scheduled at t0. At t0+2 the success text replaced the waiting one, and at t0+3
  // "later" replaced the success text.
  user->showStatusString("later", 30);
  // The waiting text's ten-second hide still fires, and takes what is on top.
  app.t.loop->advance(7);
  EXPECT_EQ(overlay().events, (std::vector<Event>{{t0, "show", "请稍候..."},
                                                  {t0 + 2, "hide", "请稍候..."},
                                                  {t0 + 2, "show", "登录成功"},
                                                  {t0 + 3, "hide", "登录成功"},
                                                  {t0 + 3, "show", "later"},
                                                  {t0 + 10, "hide", "later"}}));
}

TEST_F(QQLogin, FailedCancelledAndNetworklessLoginsReportNoAndSaveNothing) {
  struct Case {
    SignIn signIn;
    const char* text;
  };
  for (const Case& c : {Case{SignIn::Fail, "登录失败"}, Case{SignIn::Cancel, "登录取消"},
                        Case{SignIn::NoNetwork, "登录失败"}}) {
    // A fresh fixture for each case, so that nothing saved in one case carries into the next.
    AppFixture fresh;
    fresh.launchOnline();
    fresh.t.qq->signIn = c.signIn;
    const double start = fresh.t.loop->now();
    std::vector<bool> got;
    PWKUser::sharedUser()->loginQQWithCompletionHandler([&got](bool ok) { got.push_back(ok); });
    fresh.t.loop->runUntilIdle();
    // The failure text shows for one second. Fail and NoNetwork show the same text and Cancel has
    // its own; none of them stores anything or asks for the profile.
    fresh.t.loop->advance(1);
    EXPECT_EQ(got, std::vector<bool>{false}) << c.text;
    EXPECT_EQ(fresh.t.statusOverlay->events,
              (std::vector<Event>{{start, "show", c.text}, {start + 1, "hide", c.text}}));
    EXPECT_TRUE(fresh.t.defaults->strings.empty());
    EXPECT_EQ(fresh.t.keychain->items.count({"com.pellowick.pellowick", "QQToken"}), 0u);
    EXPECT_EQ(std::count(fresh.t.qq->calls.begin(), fresh.t.qq->calls.end(), "getUserInfo"), 0);
  }
}

TEST_F(QQLogin, CancelOnTheSignInScreenIsACancelledLogin) {
  login();
  qq().screen()->trigger("cancel");
  run();
  EXPECT_EQ(results, std::vector<bool>{false});
  EXPECT_EQ(overlay().onWindow, std::vector<std::string>{"登录取消"});
}

TEST_F(QQLogin, ProfileAnswerWithAnErrorCodeStillSucceedsWithAnEmptyProfile) {
  qq().signIn = SignIn::Approve;
  // A nonzero return code in the profile answer still counts as success, but it replaces the
  // earlier user info with an empty object.
  qq().profileReturnCode = 100030;
  user->setUserInfo(nlohmann::json{{"old", "x"}});
  login();
  run();
  EXPECT_EQ(results, std::vector<bool>{true});
  EXPECT_EQ(user->userInfo(), nlohmann::json::object());
  EXPECT_EQ(overlay().onWindow, std::vector<std::string>{"登录成功"});
  // The script passes the device string, an empty field, and the token and open id as JSON.
  EXPECT_EQ(user->composeJSScript("b"), "appqqapplogin('1', 'b', '" + std::string(kDevice) +
                                            "', '', '{\"token\":\"" + qq().accessToken + "\",\"openid\":\"" +
                                            qq().openId + "\"}')");
}

TEST_F(QQLogin, ProfileThatNeverComesReportsNothingAndTheWaitingTextGoesAfterTenSeconds) {
  qq().signIn = SignIn::Approve;
  qq().profileNeverAnswers = true;
  login();
  run();
  // The waiting text is hidden exactly ten seconds after it was shown: at 9.9 it is still up, and
  // at 10 it is gone.
  app.t.loop->advance(9.9);
  EXPECT_EQ(overlay().onWindow, std::vector<std::string>{"请稍候..."});
  app.t.loop->advance(0.1);
  EXPECT_TRUE(overlay().onWindow.empty());
  EXPECT_TRUE(results.empty());
}

TEST_F(QQLogin, ANewLoginReplacesTheKeptCompletionWhichStaysCallable) {
  std::vector<bool> first, second;
  qq().signIn = SignIn::NeverAnswer;
  login(&first);
  qq().signIn = SignIn::Approve;
  // Only the latest completion is kept. Later reports from the client call it again: a failure
  // gives false and a profile answer gives true, while the replaced completion is never called.
  login(&second);
  run();
  EXPECT_TRUE(first.empty()) << "the replaced completion is never called";
  EXPECT_EQ(second, std::vector<bool>{true});
  // A later report of the login client calls the same completion again.
  user->qqLoginFailed(false);
  user->qqProfileAnswered(1, nullptr);
  EXPECT_EQ(second, (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(std::count(qq().calls.begin(), qq().calls.end(), "makeLoginClient " + config::qqAppId()), 1)
      << "one login client for the process";
}

TEST_F(QQLogin, SavedSessionIsRestoredOnlyWhenWholeOfOneSignInAndUnexpired) {
  using Keychain = test::TestKeychain;
  using Defaults = test::TestUserDefaults;
  const std::pair<std::string, std::string> token{"com.pellowick.pellowick", "QQToken"},
      keychainTag{"com.pellowick.pellowick", "QQSessionTag"};
  struct Case {
    const char* what;
    // Changes a whole session of one sign-in that expires 60 seconds from now.
    std::function<void(Keychain&, Defaults&, double now)> change;
    bool restored;
    // Refused as not whole, which is logged; a session never saved or expired
    // is no news.
    bool refused;
  };
  // Every case starts from a baseline where both stores are tagged "T", the token and open id are
  // set and the expiry is 60 seconds ahead. Only the unexpired case is restored. An expiry equal
  // to now counts as expired.
  const Case cases[] = {
      {"unexpired", [](Keychain&, Defaults&, double) {}, true, false},
      {"no saved date", [](Keychain&, Defaults& d, double) { d.doubles.erase("QQExpirationDate"); }, false,
       false},
      {"expired", [](Keychain&, Defaults& d, double now) { d.doubles["QQExpirationDate"] = now - 1; }, false,
       false},
      {"expiring now", [](Keychain&, Defaults& d, double now) { d.doubles["QQExpirationDate"] = now; }, false,
       false},
      {"parts of two sign-ins", [&](Keychain& k, Defaults&, double) { k.items[keychainTag] = "T2"; }, false,
       true},
      {"the defaults' tag missing", [](Keychain&, Defaults& d, double) { d.strings.erase("QQSessionTag"); },
       false, true},
      {"the keychain's tag missing", [&](Keychain& k, Defaults&, double) { k.items.erase(keychainTag); },
       false, true},
      // Saved before sign-ins were tagged: it may be a mix, and is not taken.
      {"no tags",
       [&](Keychain& k, Defaults& d, double) {
         k.items.erase(keychainTag);
         d.strings.erase("QQSessionTag");
       },
       false, true},
      {"no token", [&](Keychain& k, Defaults&, double) { k.items.erase(token); }, false, true},
      {"an empty token", [&](Keychain& k, Defaults&, double) { k.items[token] = ""; }, false, true},
      {"no open id", [](Keychain&, Defaults& d, double) { d.strings.erase("QQOpenID"); }, false, true},
      {"an empty open id", [](Keychain&, Defaults& d, double) { d.strings["QQOpenID"] = ""; }, false, true},
      {"an open id that is a number",
       [](Keychain&, Defaults& d, double) {
         d.strings.erase("QQOpenID");
         d.doubles["QQOpenID"] = 12345;
       },
       false, true},
      {"an expiry that is text",
       [](Keychain&, Defaults& d, double) {
         d.doubles.erase("QQExpirationDate");
         d.strings["QQExpirationDate"] = "tomorrow";
       },
       false, true},
      {"an infinite expiry", [](Keychain&, Defaults& d, double) { d.doubles["QQExpirationDate"] = HUGE_VAL; },
       false, true},
      {"an expiry that is no number",
       [](Keychain&, Defaults& d, double) { d.doubles["QQExpirationDate"] = NAN; }, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppFixture fresh;
    fresh.launch();
    const double now = fresh.t.loop->now();
    fresh.t.keychain->items[token] = "TOKEN";
    fresh.t.keychain->items[keychainTag] = "T";
    fresh.t.defaults->strings["QQOpenID"] = "OPENID";
    fresh.t.defaults->doubles["QQExpirationDate"] = now + 60;
    fresh.t.defaults->strings["QQSessionTag"] = "T";
    c.change(*fresh.t.keychain, *fresh.t.defaults, now);
    auto u = PWKUser::sharedUser();
    // Taken before loading, so that a restore can be read back from this client and compared with
    // the state right after launch.
    auto client = u->qqLoginClient();
    const std::size_t linesBefore = fresh.t.log->lines.size();
    EXPECT_EQ(u->loadSavedSession(), c.restored);
    // Only refused cases log their one line; sessions that were never saved or have expired log
    // nothing.
    EXPECT_EQ(std::vector<std::string>(fresh.t.log->lines.begin() + linesBefore, fresh.t.log->lines.end()),
              c.refused
                  ? std::vector<std::string>{"saved QQ session refused: its parts are not all of one sign-in"}
                  : std::vector<std::string>{});
    if (c.restored) {
      EXPECT_EQ(client->accessToken(), "TOKEN");
      EXPECT_EQ(client->openId(), "OPENID");
      EXPECT_EQ(client->expirationDate(), now + 60);
      // A restore sets the token, the open id and the expiry on the client, and setExpirationDate
      // is the last call.
      EXPECT_EQ(fresh.t.qq->calls.back(), "setExpirationDate");
    } else {
      // Any case that is not restored leaves the client with only its creation call.
      EXPECT_EQ(fresh.t.qq->calls, std::vector<std::string>{"makeLoginClient " + config::qqAppId()})
          << "the login client is left as it was";
    }
  }
}

// A save cut short after any of its writes, as a kill would leave it, or ended
// by a write that fails, leaves the next start the whole session saved before,
// the whole new one, or none: never parts of two sign-ins.
TEST(QQSessionSave, CutShortAtAnyWriteItLeavesAWholeSessionOrNone) {
  // Killed keeps only the first writes of the save, as a kill would, while Failed makes the next
  // write fail.
  enum class Cut { Killed, Failed };
  struct Outcome {
    std::string what;  // "old", "new", "none", or "mixed"
    int writes = 0;    // how many writes the second sign-in's save asked for
  };
  // Signs in (again, when there was a first sign-in) with the second sign-in's
  // save cut after `kept` of its writes, then loads in a fresh process what
  // the stores hold.
  auto run = [](bool savedBefore, std::optional<int> kept, Cut cut) {
    AppFixture first;
    first.t.keychain->items[{"com.pellowick.pellowick", "user"}] = kDevice;
    first.launchOnline();
    auto& qq = *first.t.qq;
    qq.signIn = SignIn::Approve;
    auto signIn = [&] {
      PWKUser::sharedUser()->loginQQWithCompletionHandler([](bool) {});
      first.t.loop->runUntilIdle();
    };
    double oldExpiry = 0;
    if (savedBefore) {
      qq.accessToken = "OLDTOKEN";
      qq.openId = "OLDOPENID";
      signIn();
      oldExpiry = first.t.loop->now() + qq.sessionSeconds;
      first.t.loop->advance(100);
    }
    qq.accessToken = "NEWTOKEN";
    qq.openId = "NEWOPENID";
    const double newExpiry = first.t.loop->now() + qq.sessionSeconds;
    auto& writes = *first.t.storeWrites;
    const int before = writes.count;
    // The counter is shared by both stores and counts from launch, so limits are set relative to
    // before. Killed keeps `kept` writes; Failed makes write `kept`+1 fail.
    if (kept && cut == Cut::Killed) writes.keptUpTo = before + *kept;
    if (kept && cut == Cut::Failed) writes.failing = before + *kept + 1;
    signIn();
    Outcome outcome;
    // The count includes writes asked for after the cut, so an uncut run gives the save's full
    // number of writes.
    outcome.writes = writes.count - before;

    // The next process starts with copies of what both stores held.
    AppFixture next;
    next.t.keychain->items = first.t.keychain->items;
    next.t.defaults->strings = first.t.defaults->strings;
    next.t.defaults->doubles = first.t.defaults->doubles;
    next.launch();
    auto user = PWKUser::sharedUser();
    if (!user->loadSavedSession()) {
      outcome.what = "none";
      return outcome;
    }
    auto client = user->qqLoginClient();
    const std::vector<std::string> parts{client->accessToken(), client->openId(),
                                         std::to_string(client->expirationDate().value_or(0))};
    if (parts == std::vector<std::string>{"OLDTOKEN", "OLDOPENID", std::to_string(oldExpiry)}) {
      outcome.what = "old";
    } else if (parts == std::vector<std::string>{"NEWTOKEN", "NEWOPENID", std::to_string(newExpiry)}) {
      outcome.what = "new";
    } else {
      outcome.what = "mixed: " + testing::PrintToString(parts);
    }
    return outcome;
  };

  // An uncut save over an old session gives the number of writes a save asks for.
  const int writes = run(true, std::nullopt, Cut::Killed).writes;
  ASSERT_GE(writes, 3) << "a token, an open id and an expiry at the least";
  for (bool savedBefore : {true, false}) {
    for (Cut cut : {Cut::Killed, Cut::Failed}) {
      // If every write is kept the result must be new; if none are kept over an old session it
      // must be old. Anything in between may give old or none over an old session, and only none
      // from no session: for example, killed after 2 writes from none must load none.
      for (int kept = 0; kept <= writes; ++kept) {
        SCOPED_TRACE(std::string(savedBefore ? "from a saved session" : "from none") +
                     (cut == Cut::Killed ? ", killed after " : ", failing after ") + std::to_string(kept) +
                     " of " + std::to_string(writes) + " writes");
        const std::string got = run(savedBefore, kept, cut).what;
        if (kept == writes) {
          EXPECT_EQ(got, "new");
        } else if (kept == 0 && savedBefore) {
          EXPECT_EQ(got, "old");
        } else {
          EXPECT_TRUE(got == "none" || got == (savedBefore ? "old" : "none")) << got;
        }
      }
    }
  }
}

// A save that fails tells where and why, and what the person will miss; the
// sign-in itself still goes on to its success.
TEST(QQSessionSave, AWriteThatFailsIsLoggedWithWhereAndWhyAndTheSignInStillSucceeds) {
  // The save's writes in their order: the keychain's tag and the token, then
  // the open id, the expiry and the defaults' tag.
  const std::string failures[] = {test::TestKeychain::kWriteFailure, test::TestKeychain::kWriteFailure,
                                  test::TestUserDefaults::kWriteFailure,
                                  test::TestUserDefaults::kWriteFailure,
                                  test::TestUserDefaults::kWriteFailure};
  // Each write fails in turn, counted from 1 after launch. The log names that store's failure text
  // in the order listed above, and the login still reports true with the success text.
  for (int failing = 1; failing <= 5; ++failing) {
    SCOPED_TRACE("write " + std::to_string(failing) + " fails");
    AppFixture app;
    app.t.keychain->items[{"com.pellowick.pellowick", "user"}] = kDevice;
    app.launchOnline();
    app.t.qq->signIn = SignIn::Approve;
    app.t.storeWrites->failing = app.t.storeWrites->count + failing;
    const std::size_t linesBefore = app.t.log->lines.size();
    std::vector<bool> results;
    PWKUser::sharedUser()->loginQQWithCompletionHandler([&](bool ok) { results.push_back(ok); });
    app.t.loop->runUntilIdle();

    EXPECT_EQ(std::vector<std::string>(app.t.log->lines.begin() + linesBefore, app.t.log->lines.end()),
              std::vector<std::string>{"QQ session not saved whole (" + failures[failing - 1] +
                                       "): the next start will not restore it"});
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(app.t.statusOverlay->onWindow, std::vector<std::string>{"登录成功"});
  }
}

// A sign-in whose client has no expiry cannot be restored later; it is not
// the session before either.
TEST(QQSessionSave, ASignInWithoutAnExpiryLeavesNoSessionToRestore) {
  test::TestKeychain keychain;
  test::TestUserDefaults defaults;
  // The store on its own, with no app: load takes the current time, here 10, against the saved
  // expiry of 1000.
  QQSessionStore store(keychain, defaults);
  ASSERT_TRUE(store.save("OLDTOKEN", "OLDOPENID", 1000));
  ASSERT_EQ(store.load(10).state, QQSessionStore::State::Whole);
  // A save without an expiry returns false. Afterwards the stores load as not whole, so neither
  // the old session nor the new one can be restored, and the old token is not overwritten.
  EXPECT_FALSE(store.save("NEWTOKEN", "NEWOPENID", std::nullopt));
  EXPECT_EQ(store.load(10).state, QQSessionStore::State::NotWhole);
  EXPECT_EQ(keychain.items.at({"com.pellowick.pellowick", "QQToken"}), "OLDTOKEN")
      << "nothing more is written";
}

}  // namespace
}  // namespace pwk
