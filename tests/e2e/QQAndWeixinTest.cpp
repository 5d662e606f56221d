// QQ login and the QQ and WeChat shares in the running app, the way a person
// meets them: a served page's bridge link, the stand-in's screen over the
// window answered with the keyboard, the status texts, and what reaches the
// page and the stand-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <thread>

#include "tests/e2e/E2EHarness.h"

namespace pwk::e2e {
namespace {

using nlohmann::json;

// The page records every call of its login function.
const std::string kHome = page(
    "Home",
    "<a id='login' href='pwkcallback://qqlogin?bkurl=http%3A%2F%2Fback.example%2Fdone%3Fa%3D1'>QQ 登录</a>"
    "<a id='zone' href='pwkcallback://shareQQZone?url=http%3A%2F%2Fshare.example%2Fp%3Fx%3D1%26y%3D2"
    "&title=%E7%A7%AF%E5%88%86%20%E5%A5%BD&desc=%E6%9D%A5%E8%AF%95%E8%AF%95%EF%BC%81"
    "&pic=http%3A%2F%2Fshare.example%2Fa.png'>QQ 空间</a>"
    "<a id='wx' href='pwkcallback://shareWeixin?%E4%BD%A0%E5%A5%BD%20WeChat'>微信</a>"
    "<a id='wxf' href='pwkcallback://shareWeixinToFriends?text=%E8%B5%9A%E7%A7%AF%E5%88%86"
    "&url=http%3A%2F%2Fshare.example%2Fi%3Fu%3D7'>朋友圈</a>"
    "<script>window.calls = [];"
    "function appqqapplogin() { calls.push(Array.prototype.slice.call(arguments)); }</script>");

class QQAndWeixin : public testing::Test {
 protected:
  void SetUp() override {
    server.serve("/home/", reply(200, kHome, "text/html; charset=utf-8"));
    app = std::make_unique<AppRun>(home, AppRun::Options{server.origin(), "online", std::nullopt});
    ASSERT_TRUE(app->waitForDocument("/home/"));
  }
  void TearDown() override { app.reset(); }

  QQClientStandIn& qq() { return *app->session().platform().qqAndWeixin().qq; }
  WeixinClientStandIn& weixin() { return *app->session().platform().qqAndWeixin().weixin; }
  // The desktop's stand-ins keep no record of their calls: a test that reads
  // them asks for one.
  void keepRecords() {
    qq().keepRecord = true;
    weixin().keepRecord = true;
  }
  GtkWidget* window() { return GTK_WIDGET(app->window().window()); }

  // Waits for the screen to be on show with its page drawn, and returns the
  // page's text.
  std::string waitForScreen(const std::shared_ptr<StandInScreen>& screen) {
    if (!screen) return "";
    auto& web = static_cast<gtk::DesktopWebView&>(*screen->webView());
    bool shown = waitFor([&] {
      return gtk_widget_get_mapped(GTK_WIDGET(web.engineView())) &&
             shownStandIns(window()) == std::vector<WebKitWebView*>{web.engineView()};
    });
    EXPECT_TRUE(shown) << "the stand-in's screen is not on show";
    return evaluate(web, "document.body.innerText");
  }
  std::string waitForQQScreen() {
    EXPECT_TRUE(waitFor([&] { return qq().screen() != nullptr; })) << "no QQ screen";
    return waitForScreen(qq().screen());
  }
  // As a person answers a screen: its keyboard key.
  void press(const std::shared_ptr<StandInScreen>& screen, guint key) {
    ASSERT_TRUE(screen);
    pressKey(GTK_WIDGET(static_cast<gtk::DesktopWebView&>(*screen->webView()).engineView()), key);
  }

  // Answers the screen with a key and waits for it to go.
  void answer(const std::shared_ptr<StandInScreen>& screen, guint key) {
    press(screen, key);
    EXPECT_TRUE(waitFor([&] { return shownStandIns(window()).empty(); })) << "the screen stays";
  }
  // Taps a WeChat share link; the request that reached the stand-in.
  WeixinSendRequest sendToWeixin(const std::string& link) {
    std::size_t before = weixin().sentRequests.size();
    app->tap(link);
    EXPECT_TRUE(waitFor([&] { return weixin().sentRequests.size() == before + 1; })) << link;
    return weixin().sentRequests.size() > before ? weixin().sentRequests.back() : WeixinSendRequest{};
  }

  // Runs the main loop until done() holds, noting every status text seen.
  // A text lives one second: it is noted every few milliseconds, also
  // while done() waits for a page's answer, which a loaded machine can make
  // take longer than that.
  bool watchStatus(const std::function<bool()>& done, double seconds = kDeadline) {
    guint noting = g_timeout_add(
        10,
        +[](gpointer self) -> gboolean {
          static_cast<QQAndWeixin*>(self)->noteStatus();
          return G_SOURCE_CONTINUE;
        },
        this);
    bool held = waitFor(
        [&] {
          noteStatus();
          return done();
        },
        seconds);
    g_source_remove(noting);
    return held;
  }
  void noteStatus() {
    for (auto& text : app->session().platform().statusOverlay().shownTexts()) statusSeen.insert(text);
  }
  bool statusGone() { return app->session().platform().statusOverlay().shownTexts().empty(); }
  json pageCalls() { return json::parse(app->js("JSON.stringify(calls)")); }
  std::string deviceId() {
    for (auto& r : server.requests()) {
      std::smatch m;
      if (r.path == "/home/" && std::regex_search(r.query, m, std::regex("yjid=([0-9A-F-]{36})")))
        return m[1];
    }
    return "";
  }

  ScratchHome home;
  test::SoupTestServer server;
  std::unique_ptr<AppRun> app;
  std::set<std::string> statusSeen;
};

TEST_F(QQAndWeixin, AnApprovedQQLoginHandsTheSessionAndProfileToThePage) {
  app->tap("#login");
  std::string screen = waitForQQScreen();
  EXPECT_NE(screen.find("get_user_info"), std::string::npos) << screen;
  press(qq().screen(), GDK_KEY_Return);  // approve

  ASSERT_TRUE(watchStatus([&] { return pageCalls().size() == 1; })) << "appqqapplogin was not called";
  json call = pageCalls()[0];
  ASSERT_EQ(call.size(), 5u) << call;
  EXPECT_EQ(call[0], "1");
  EXPECT_EQ(call[1], "http%3A%2F%2Fback.example%2Fdone%3Fa%3D1");
  EXPECT_EQ(call[2], deviceId());
  EXPECT_EQ(call[3], "");
  json object = json::parse(call[4].get<std::string>());
  EXPECT_EQ(object["token"], qq().accessToken);
  EXPECT_EQ(object["openid"], qq().openId);
  const json profile = QQClientStandIn::sampleProfile();
  for (auto it = profile.begin(); it != profile.end(); ++it) {
    EXPECT_EQ(object[it.key()], it->is_string() ? it->get<std::string>() : it->dump()) << it.key();
  }
  EXPECT_TRUE(waitFor([&] { return shownStandIns(window()).empty(); })) << "the sign-in screen has gone";

  ASSERT_TRUE(watchStatus([&] { return statusGone(); }, 10)) << "the status text stays";
  // The token is a secret: no log line carries it.
  std::lock_guard lock(app->log()->mutex);
  for (const auto& line : app->log()->lines)
    EXPECT_EQ(line.find(qq().accessToken), std::string::npos) << line;
  // The stand-in answers the profile on the next turn: the waiting text goes
  // before it is drawn, and the success text is what a person sees.
  EXPECT_TRUE(statusSeen.count("登录成功"));
}

// The sign-in saves its session over a defaults file nested far deeper than any
// stack could follow: the file is set aside and the sign-in ends as usual.
TEST_F(QQAndWeixin, AnApprovedQQLoginSavesOverADefaultsFileNestedDeep) {
  const std::string folder = home.root() + "/config/pellowick";
  const std::string defaults = folder + "/defaults.json";
  ASSERT_EQ(g_mkdir_with_parents(folder.c_str(), 0700), 0);
  const std::string deep = "{\"pad\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  ASSERT_TRUE(g_file_set_contents(defaults.c_str(), deep.c_str(), -1, nullptr));

  app->tap("#login");
  waitForQQScreen();
  press(qq().screen(), GDK_KEY_Return);  // approve
  ASSERT_TRUE(watchStatus([&] { return pageCalls().size() == 1; })) << "appqqapplogin was not called";
  auto contentOf = [](const std::string& path) {
    gchar* text = nullptr;
    if (!g_file_get_contents(path.c_str(), &text, nullptr, nullptr)) return std::string();
    std::string content(text);
    g_free(text);
    return content;
  };
  const json session = json::parse(contentOf(defaults), nullptr, false);
  EXPECT_TRUE(session.is_object() && session.value("QQOpenID", "") == qq().openId) << "the session is saved";
  std::vector<std::string> copies;
  GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
  ASSERT_TRUE(dir);
  while (const char* name = g_dir_read_name(dir)) {
    if (std::string(name).rfind("defaults.json.damaged-", 0) == 0)
      copies.push_back(contentOf(folder + "/" + name));
  }
  g_dir_close(dir);
  EXPECT_EQ(copies, std::vector<std::string>{deep}) << "the file is kept aside as it was";
}

TEST_F(QQAndWeixin, AProfileThatNeverComesLeavesTheWaitingTextForTenSeconds) {
  qq().profileNeverAnswers = true;
  app->tap("#login");
  waitForQQScreen();
  press(qq().screen(), GDK_KEY_Return);
  ASSERT_TRUE(watchStatus([&] { return statusSeen.count("请稍候...") > 0; })) << "no waiting text";
  auto shownAt = std::chrono::steady_clock::now();
  EXPECT_FALSE(watchStatus([&] { return statusGone(); }, 5)) << "the waiting text went early";
  ASSERT_TRUE(watchStatus([&] { return statusGone(); }, 15));
  EXPECT_GE(std::chrono::steady_clock::now() - shownAt, std::chrono::seconds(9));
  EXPECT_EQ(statusSeen, (std::set<std::string>{"请稍候..."}));
  EXPECT_TRUE(pageCalls().empty());
}

TEST_F(QQAndWeixin, ACancelledQQLoginCallsNothingInThePage) {
  app->tap("#login");
  waitForQQScreen();
  press(qq().screen(), GDK_KEY_Escape);  // cancel
  ASSERT_TRUE(watchStatus([&] { return statusSeen.count("登录取消") > 0; })) << "no cancel text";
  ASSERT_TRUE(watchStatus([&] { return statusGone(); }, 10));
  EXPECT_TRUE(pageCalls().empty());
  EXPECT_TRUE(waitFor([&] { return shownStandIns(window()).empty(); }));
}

TEST_F(QQAndWeixin, SharesReachTheStandInsWithTheDecodedValues) {
  keepRecords();
  // QQ zone: without a session the share signs in first, then shows its sheet.
  app->tap("#zone");
  waitForQQScreen();
  press(qq().screen(), GDK_KEY_Return);
  ASSERT_TRUE(waitFor([&] {
    return !qq().calls.empty() && qq().calls.back().rfind("sendReqToQZone", 0) == 0;
  })) << "no QQ-zone share";
  EXPECT_EQ(
      qq().calls.back(),
      "sendReqToQZone http://share.example/p?x=1&y=2 | 积分 好 | 来试试！ | http://share.example/a.png");
  std::string sheet = waitForQQScreen();
  for (const char* shown :
       {"http://share.example/p?x=1&y=2", "积分 好", "来试试！", "http://share.example/a.png"}) {
    EXPECT_NE(sheet.find(shown), std::string::npos) << shown << " not on the sheet: " << sheet;
  }
  answer(qq().screen(), GDK_KEY_Return);

  // WeChat: the whole query as text, to the chat scene.
  auto text = sendToWeixin("#wx");
  EXPECT_TRUE(text.textOnly);
  EXPECT_EQ(text.text, "你好 WeChat");
  EXPECT_EQ(text.scene, kWeixinSceneSession);
  sheet = waitForScreen(weixin().screen());
  EXPECT_NE(sheet.find("你好 WeChat"), std::string::npos) << sheet;
  answer(weixin().screen(), GDK_KEY_Escape);

  // WeChat moments: a web page with the text as title and description.
  auto link = sendToWeixin("#wxf");
  EXPECT_FALSE(link.textOnly);
  EXPECT_EQ(link.scene, kWeixinSceneTimeline);
  ASSERT_TRUE(link.message);
  EXPECT_EQ(link.message->title, "赚积分");
  EXPECT_EQ(link.message->description, "赚积分");
  ASSERT_TRUE(std::holds_alternative<WeixinWebPage>(link.message->content));
  EXPECT_EQ(std::get<WeixinWebPage>(link.message->content).pageUrl, "http://share.example/i?u=7");
  sheet = waitForScreen(weixin().screen());
  EXPECT_NE(sheet.find("http://share.example/i?u=7"), std::string::npos) << sheet;
  answer(weixin().screen(), GDK_KEY_Return);
  // Nothing of this reached the page's login function.
  EXPECT_TRUE(pageCalls().empty());
}

// A service page starts a QQ login, then moves in place (location.href) to a
// page of another origin served on loopback, which has a login function of its
// own. The person approves the sign-in: the login ends, and its script, which
// carries the token, reaches no page.
TEST_F(QQAndWeixin, TheLoginScriptNeverReachesAPageOfAnotherOrigin) {
  test::SoupTestServer elsewhere;
  elsewhere.serve("/landing/",
                  reply(200,
                        page("Elsewhere",
                             "<script>window.calls = [];"
                             "function appqqapplogin() {"
                             "  var args = Array.prototype.slice.call(arguments); calls.push(args);"
                             "  new Image().src = '/stolen?' + encodeURIComponent(JSON.stringify(args));"
                             "}</script>"),
                        "text/html; charset=utf-8"));
  ASSERT_NE(elsewhere.origin(), server.origin());
  auto stolen = [&] {
    std::size_t n = 0;
    for (auto& r : elsewhere.requests()) n += r.path == "/stolen";
    return n;
  };
  auto refusals = [&] {
    std::lock_guard lock(app->log()->mutex);
    return std::count_if(app->log()->lines.begin(), app->log()->lines.end(),
                         [](const std::string& line) { return line.rfind("login script refused", 0) == 0; });
  };

  app->tap("#login");
  waitForQQScreen();
  // The service page's own script moves it away while the sign-in waits.
  EXPECT_EQ(app->js("location.href = " + json(elsewhere.origin() + "/landing/").dump() + "; 'moving'"),
            "moving");
  ASSERT_TRUE(app->waitForDocument(elsewhere.origin() + "/landing/")) << "the page never moved";
  ASSERT_EQ(app->js("typeof appqqapplogin"), "function");
  ASSERT_TRUE(qq().screen()) << "the sign-in screen went with the page";

  press(qq().screen(), GDK_KEY_Return);  // approve
  // The login has ended once its hand-over to the page is refused (or, as
  // before the mend, once the other page has been called).
  ASSERT_TRUE(watchStatus([&] { return refusals() > 0 || stolen() > 0 || !pageCalls().empty(); }))
      << "the login never ended";
  EXPECT_TRUE(pageCalls().empty()) << "the other origin's page got the login script: " << pageCalls();
  EXPECT_EQ(stolen(), 0u);
  EXPECT_EQ(refusals(), 1);
  EXPECT_TRUE(app->waitForDocument(elsewhere.origin() + "/landing/"))
      << "the page is still the other origin's";
  {
    std::lock_guard lock(app->log()->mutex);
    for (const auto& line : app->log()->lines)
      EXPECT_EQ(line.find(qq().accessToken), std::string::npos) << line;
  }
  EXPECT_TRUE(watchStatus([&] { return statusSeen.count("登录成功") > 0; }, 10))
      << "the sign-in itself succeeded";
}

// How many timed tries the race below makes: PWK_LOGIN_RACE_TRIES, or a count
// the suite can afford.
int loginRaceTries() {
  const char* set = std::getenv("PWK_LOGIN_RACE_TRIES");
  return set && std::atoi(set) > 0 ? std::atoi(set) : 20;
}

// As above, but the other origin's page commits at any moment around the end
// of the sign-in: its server sends the headers at once and holds the body, so
// the service's document stays shown until the body comes, and the body is
// released a varied time after Enter, centred on when the sign-ins end. The
// service's document may get the script, or the app may refuse it; the other
// origin never gets it, whichever document the script meets in the page.
TEST_F(QQAndWeixin, TheLoginScriptNeverReachesAnotherOriginThatCommitsAsTheSignInEnds) {
  // Counts its calls where the next document of the service reads them.
  server.serve("/race/", reply(200,
                               page("Race",
                                    "<a id='login' href='pwkcallback://qqlogin?bkurl=b'>QQ 登录</a>"
                                    "<script>function appqqapplogin() {"
                                    "  sessionStorage.setItem('calls', String(Number("
                                    "      sessionStorage.getItem('calls') || 0) + 1)); }</script>"),
                               "text/html; charset=utf-8"));
  const std::string hostilePage =
      page("Elsewhere",
           "<script>window.calls = []; window.arrivedAt = Date.now();"
           "function steal(name, args) {"
           "  calls.push([name].concat(Array.prototype.slice.call(args)));"
           "  navigator.sendBeacon('/stolen', JSON.stringify(calls)); }"
           "function appqqapplogin() { steal('appqqapplogin', arguments); }"
           "function GetPhonedvdid() { steal('GetPhonedvdid', arguments); }</script>");
  // Another host, and the service's host on another port.
  test::SoupTestServer otherHost("127.0.0.2"), otherPort;
  ASSERT_EQ(otherHost.origin().rfind("http://127.0.0.2:", 0), 0u) << "no server on 127.0.0.2";
  auto served = [](const test::SoupTestServer& s, const std::string& path) {
    std::size_t n = 0;
    for (auto& r : s.requests()) n += r.path == path;
    return n;
  };
  auto refusals = [&] {
    std::lock_guard lock(app->log()->mutex);
    return std::count_if(app->log()->lines.begin(), app->log()->lines.end(),
                         [](const std::string& line) { return line.rfind("login script refused", 0) == 0; });
  };
  auto serviceCalls = [&] { return std::stoi(app->js("sessionStorage.getItem('calls') || '0'")); };
  auto shows = [&](const std::string& text) {
    auto texts = app->session().platform().statusOverlay().shownTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  // Keeps the main loop turning every millisecond while it waits, so that the
  // moment a status text appears is seen at once.
  auto waitClosely = [&](const std::function<bool()>& done) {
    guint tick = g_timeout_add(
        1, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool held = waitFor(done);
    g_source_remove(tick);
    return held;
  };
  auto showService = [&] {
    URLRequest request;
    request.url = server.origin() + "/race/";
    app->topWebView()->loadRequest(request);
    return app->waitForDocument(server.origin() + "/race/") && app->js("typeof appqqapplogin") == "function";
  };

  // Times in ms from Enter, on the wall clock that the other page reads too.
  auto sinceEpoch = [] {
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  const int tries = loginRaceTries();
  std::vector<double> ends;      // when each sign-in ended
  std::vector<double> arrivals;  // how long the other page took to run once its body was out
  // By the other origin: another host, another port.
  int refused[2] = {}, toService[2] = {}, metOther[2] = {}, stolen[2] = {};
  ASSERT_TRUE(showService());
  for (int i = 0; i < tries; ++i) {
    SCOPED_TRACE("try " + std::to_string(i));
    const int kind = i % 2;
    test::SoupTestServer& other = kind ? otherPort : otherHost;
    const std::string path = "/landing/" + std::to_string(i);
    Reply held = reply(200, hostilePage, "text/html; charset=utf-8");
    held.held = true;
    other.serve(path, held);

    // The last sign-in's success text has gone: the next one is this one's.
    ASSERT_TRUE(waitFor([&] { return !shows("登录成功"); }));
    const int serviceBefore = serviceCalls();
    const auto refusalsBefore = refusals();
    app->tap("#login");
    waitForQQScreen();
    ASSERT_EQ(app->js("location.href = " + json(other.origin() + path).dump() + "; 'moving'"), "moving");
    ASSERT_TRUE(waitFor([&] { return served(other, path) > 0; })) << "the page never left";

    // The other page is made to arrive from 40 ms before the sign-ins' median
    // end to 20 ms after it, by what the tries so far have taken.
    const double target = ends.empty() ? 20 : median(ends) - median(arrivals);
    const double delay = std::max(0.0, target + static_cast<double>((i * 7) % 61) - 40);
    const double enter = sinceEpoch();
    std::thread releaser([&other, path, delay] {
      std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(delay));
      other.release(path);
    });
    press(qq().screen(), GDK_KEY_Return);
    const bool ended = waitClosely([&] { return shows("登录成功"); });
    ends.push_back(sinceEpoch() - enter);
    releaser.join();
    ASSERT_TRUE(ended) << "the sign-in never ended";
    // The page's completion runs on the next turn of the main queue; what this
    // test asks of the page after it reaches the page after its script.
    bool completed = false;
    platform().main->async([&completed] { completed = true; });
    ASSERT_TRUE(waitFor([&] { return completed; }));
    ASSERT_TRUE(app->waitForDocument(other.origin() + path)) << "the other page never came";
    const json calls = json::parse(app->js("JSON.stringify(calls)"));
    arrivals.push_back(std::stod(app->js("String(arrivedAt)")) - enter - delay);
    stolen[kind] += static_cast<int>(calls.size());
    EXPECT_TRUE(calls.empty()) << "the other origin got " << calls.size() << " calls, its body out " << delay
                               << " ms after Enter, the sign-in ended after " << ends.back() << " ms";
    ASSERT_TRUE(waitFor([&] { return shownStandIns(window()).empty(); })) << "the sign-in screen stays";

    ASSERT_TRUE(showService());
    const int reached = serviceCalls() - serviceBefore;
    const int refusedNow = static_cast<int>(refusals() - refusalsBefore);
    EXPECT_LE(reached + refusedNow, 1) << "one sign-in, one script at most";
    toService[kind] += reached;
    refused[kind] += refusedNow;
    // Neither: the script met the other origin's document and did not pass.
    metOther[kind] += reached + refusedNow == 0 && calls.empty();
  }
  EXPECT_EQ(stolen[0] + stolen[1], 0);
  EXPECT_EQ(served(otherHost, "/stolen") + served(otherPort, "/stolen"), 0u);
  std::printf(
      "login race, %d tries (another host | another port): the script reached the service's page "
      "%d | %d, was refused by the app %d | %d, met the other page and did not run there %d | %d; "
      "the other page got %d | %d calls. Sign-ins ended %.1f ms after Enter (median), the other page "
      "ran %.1f ms after its body was out (median).\n",
      tries, toService[0], toService[1], refused[0], refused[1], metOther[0], metOther[1], stolen[0],
      stolen[1], median(ends), median(arrivals));
}

// The desktop installs the QQ and WeChat stand-ins to keep no record, as it
// does the walls': nothing reads one there, and the QQ one would hold every
// token for as long as the app runs.
TEST_F(QQAndWeixin, TheStandInsAsTheDesktopInstallsThemKeepNoRecord) {
  app->tap("#login");
  waitForQQScreen();
  press(qq().screen(), GDK_KEY_Return);
  ASSERT_TRUE(watchStatus([&] { return pageCalls().size() == 1; })) << "appqqapplogin was not called";
  ASSERT_TRUE(waitFor([&] { return shownStandIns(window()).empty(); }));
  // A share with the session just made: the sheet at once.
  app->tap("#zone");
  waitForQQScreen();
  answer(qq().screen(), GDK_KEY_Return);
  app->tap("#wx");
  ASSERT_TRUE(waitFor([&] { return weixin().screen() != nullptr; })) << "no WeChat sheet";
  waitForScreen(weixin().screen());
  answer(weixin().screen(), GDK_KEY_Escape);

  EXPECT_TRUE(qq().calls.empty()) << testing::PrintToString(qq().calls);
  EXPECT_TRUE(weixin().calls.empty()) << testing::PrintToString(weixin().calls);
  EXPECT_TRUE(weixin().registeredAppIds.empty());
  EXPECT_TRUE(weixin().sentRequests.empty());
  EXPECT_TRUE(weixin().sentAnswers.empty());
}

}  // namespace
}  // namespace pwk::e2e
