// A second `pellowick` started while the app runs hands what it was given to
// the running app over the session bus, as a return URL from another app
// arrives on the desktop. Each test has a session bus of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <regex>

#include "config/Config.h"
#include "tests/e2e/E2EHarness.h"
#include "tests/e2e/X11Windows.h"

namespace pwk::e2e {
namespace {

class HandOver : public testing::Test {
 protected:
  explicit HandOver(std::string homePage = page("Home")) : homePage_(std::move(homePage)) {}

  void SetUp() override {
    server.serve("/home/", reply(200, homePage_, "text/html; charset=utf-8"));
    // dbus-run-session keeps the bus for exactly as long as the first app
    // runs; the shell tells the bus's address and its own pid, which the app
    // then takes over. The app's log (its standard error) goes to a file.
    first = std::make_unique<SpawnedApp>(
        std::vector<std::string>{"dbus-run-session", "--", "/bin/sh", "-c",
                                 "echo \"$$ $DBUS_SESSION_BUS_ADDRESS\"; exec \"$0\" 2>\"$1\"",
                                 PWK_APP_BINARY, logPath()},
        appEnvironment(home, server.origin()), true);
    std::smatch m;
    std::string told = first->readLine();
    ASSERT_TRUE(std::regex_match(told, m, std::regex("([0-9]+) (.+)"))) << told;
    firstPid = std::stoi(m[1]);
    bus = m[2];
    ASSERT_TRUE(waitFor([&] { return homeRequests() == 1; }))
        << "the first app never asked for its home page";
  }

  void TearDown() override {
    if (HasFailure()) std::fprintf(stderr, "The first app's log:\n%s\n", appLog().c_str());
    // The bus session ends when its app does.
    if (firstPid > 0) kill(firstPid, SIGTERM);
    if (first) {
      EXPECT_TRUE(first->waitForExit()) << "the first app outlived SIGTERM";
    }
  }

  // Starts `pellowick args...` on the same bus; its wait status once it has
  // exited, absent when it still runs at the deadline.
  std::optional<int> startSecond(const std::vector<std::string>& args) {
    std::vector<std::string> argv{PWK_APP_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> settings = appEnvironment(home, server.origin());
    settings.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);
    SpawnedApp second(argv, settings);
    return second.waitForExit();
  }

  std::size_t homeRequests() const {
    std::size_t n = 0;
    for (auto& r : server.requests()) n += r.path == "/home/";
    return n;
  }

  bool firstRuns() const { return kill(firstPid, 0) == 0; }

  std::string logPath() const { return home.root() + "/first-app.log"; }
  // What the first app has logged so far.
  std::string appLog() const { return fileText(logPath()); }
  static std::string fileText(const std::string& path) {
    gchar* text = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &text, &length, nullptr)) return "";
    std::string out(text, length);
    g_free(text);
    return out;
  }

  std::string homePage_;
  ScratchHome home;
  test::SoupTestServer server;
  std::unique_ptr<SpawnedApp> first;
  pid_t firstPid = 0;
  std::string bus;
};

TEST_F(HandOver, ASecondStartEndsAtOnceAndLeavesTheRunningApp) {
  auto status = startSecond({});
  ASSERT_TRUE(status) << "the second start kept running: it did not find the first";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  // A second app of its own would have asked for the home page again.
  waitFor([] { return false; }, 1);
  EXPECT_EQ(homeRequests(), 1u);
  EXPECT_TRUE(firstRuns());
}

TEST_F(HandOver, AReturnURLGivenToASecondStartIsRoutedInTheRunningApp) {
  auto handed = [&](const std::string& arg) {
    auto status = startSecond({arg});
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
  };
  // Nothing a second start is given stops the running app: no URL at all, a
  // huge one, broken escapes, a scheme nobody claims.
  for (const std::string& odd :
       {std::string(""), "tencent" + config::qqAppId() + "://share?result=0&x=" + std::string(100000, 'a'),
        "tencent" + config::qqAppId() + "://login?result=%zz%&openid=%",
        std::string("nobody-claims:%00%FF")}) {
    EXPECT_TRUE(handed(odd)) << odd.substr(0, 80);
  }
  EXPECT_TRUE(firstRuns());

  // WeChat's return URL, its scheme in capitals: the running app routes it to
  // the WeChat client, whose launch notice the app shows as an alert.
  std::string scheme = config::weixinAppId();
  for (auto& c : scheme) c = static_cast<char>(g_ascii_toupper(c));
  ASSERT_TRUE(handed(scheme + "://request?kind=launch"));
  std::vector<std::string> titles;
  EXPECT_TRUE(waitFor([&] {
    titles = windowTitlesOf(firstPid);
    return std::count(titles.begin(), titles.end(), "从微信启动") > 0;
  })) << "the running app did not show WeChat's launch notice; its windows: "
      << testing::PrintToString(titles);
  EXPECT_EQ(homeRequests(), 1u);
}

// The running app's page starts a QQ login as it loads, and tells the server
// of every call of its login function.
const std::string kLoginHome = page(
    "Home",
    "<script>"
    "function report(path) { var i = new Image(); i.src = path; (window.sent = window.sent || []).push(i); }"
    "function appqqapplogin() {"
    "  report('/called?' + encodeURIComponent(JSON.stringify(Array.prototype.slice.call(arguments)))); }"
    "function GetPhonedvdid() { report('/ready'); }"
    // Each bridge address in a frame of its own, so that the app takes both,
    // in this order: the device id's answer comes after the login has started.
    "function bridge(address) {"
    "  var f = document.createElement('iframe'); f.src = address; document.body.appendChild(f); }"
    "bridge('pwkcallback://qqlogin?bkurl=b');"
    "bridge('pwkcallback://getDeviceID');"
    "</script>");

class HandOverDuringALogin : public HandOver {
 protected:
  HandOverDuringALogin() : HandOver(kLoginHome) {}

  std::size_t served(const std::string& path) const {
    std::size_t n = 0;
    for (auto& r : server.requests()) n += r.path == path;
    return n;
  }
  std::size_t refusals() const {
    const std::string log = appLog(), line = "QQ login return URL refused";
    std::size_t n = 0;
    for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
  }
};

// Any local process may start `pellowick <url>` with a return URL of the QQ
// scheme. While the page's sign-in waits for its answer, forged approvals,
// well-formed or not, reach nothing: the page's login function is not called,
// no session is saved, and each is logged without its token.
TEST_F(HandOverDuringALogin, ForgedQQReturnURLsCallNothingInThePageAndSaveNothing) {
  ASSERT_TRUE(waitFor([&] { return served("/ready") > 0; })) << "the page's login never started";
  const std::string token = "F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF", openId = "0000000000000000000000000000BEEF";
  const std::string login = "tencent" + config::qqAppId() + "://login?";
  const std::string forged[] = {
      login + "result=approved&access_token=" + token + "&openid=" + openId + "&expires_in=9",
      login + "state=" + std::string(32, '0') + "&result=approved&access_token=" + token +
          "&openid=" + openId + "&expires_in=9",
      login + "result=approved&access_token=%ZZ&openid=" + openId + "&expires_in=9",
      login + "result=approved&openid=" + openId + "&expires_in=9",
      login + "result=approved&access_token=" + token + "&openid=" + openId + "&expires_in=nan",
  };
  std::size_t refused = 0;
  for (const std::string& url : forged) {
    auto status = startSecond({url});
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << url;
    // The running app has taken it once it logs its refusal, or calls the page.
    ASSERT_TRUE(waitFor([&] { return refusals() > refused || served("/called") > 0; }))
        << "the running app never took " << url;
    ++refused;
    EXPECT_EQ(served("/called"), 0u) << "the page's login function was called for " << url;
    if (served("/called") > 0) break;
  }
  EXPECT_EQ(refusals(), std::size(forged)) << "one line for each";
  EXPECT_EQ(appLog().find(token), std::string::npos) << "a log line carries the token";
  // Nothing saved: no token in the keychain, no open id in the defaults.
  const std::string keychain = fileText(home.dataHome() + "/pellowick/keychain.json");
  const std::string defaults = fileText(home.root() + "/config/pellowick/defaults.json");
  EXPECT_NE(keychain.find("\"user\""), std::string::npos) << "no keychain file: " << keychain;
  EXPECT_EQ(keychain.find("QQToken"), std::string::npos) << keychain;
  EXPECT_EQ(defaults.find("QQOpenID"), std::string::npos) << defaults;
  EXPECT_TRUE(firstRuns());
}

}  // namespace
}  // namespace pwk::e2e
