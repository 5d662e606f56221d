// The built pellowick killed while it saves a QQ sign-in: the next start finds
// the whole session saved before, the whole new one, or none.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/Process.h"
#include "platform/gtk/DesktopDevice.h"
#include "platform/gtk/FileKeychain.h"
#include "platform/gtk/FileUserDefaults.h"
#include "platform/gtk/GlibClock.h"
#include "tests/e2e/E2EHarness.h"
#include "tests/e2e/X11Windows.h"
#include "user/PWKUser.h"

namespace pwk::e2e {
namespace {

using nlohmann::json;

// How many kills: PWK_SESSION_KILL_ROUNDS, or a count the suite can afford.
int killRounds() {
  const char* set = std::getenv("PWK_SESSION_KILL_ROUNDS");
  return set && std::atoi(set) > 0 ? std::atoi(set) : 6;
}

// The login client a start restores the saved session into; nothing signs in.
class RestoredClient : public QQLoginClient {
 public:
  std::string accessToken() const override { return token; }
  void setAccessToken(const std::string& t) override { token = t; }
  std::string openId() const override { return openid; }
  void setOpenId(const std::string& o) override { openid = o; }
  std::optional<double> expirationDate() const override { return expiry; }
  void setExpirationDate(double date) override { expiry = date; }
  bool isSessionValid() const override { return !token.empty(); }
  bool authorize(const std::vector<std::string>&, bool) override { return false; }
  bool getUserInfo() override { return false; }
  std::string token, openid;
  std::optional<double> expiry;
};

class RestoringService : public QQLoginService {
 public:
  std::shared_ptr<QQLoginClient> makeLoginClient(const std::string&,
                                                 std::weak_ptr<QQSessionListener>) override {
    return client;
  }
  bool canHandleOpenURL(const std::string&) override { return false; }
  bool handleOpenURL(const std::string&) override { return false; }
  std::shared_ptr<RestoredClient> client = std::make_shared<RestoredClient>();
};

// The page signs in with QQ as it loads, as a page whose link the person
// tapped would.
const std::string kSignInHome =
    page("Home",
         "<script>var f = document.createElement('iframe'); f.src = 'pwkcallback://qqlogin?bkurl=b';"
         "document.body.appendChild(f);</script>");

class SessionKill : public testing::Test {
 protected:
  void SetUp() override {
    server.serve("/home/", reply(200, kSignInHome, "text/html; charset=utf-8"));
    dataFolder = home.dataHome() + "/pellowick";
    configFolder = home.root() + "/config/pellowick";
  }

  // Leaves the stores as after a sign-in of another account, and nothing else.
  void restoreSavedSession() {
    for (const std::string& folder : {dataFolder, configFolder}) {
      if (GDir* dir = g_dir_open(folder.c_str(), 0, nullptr)) {
        while (const char* name = g_dir_read_name(dir)) ::unlink((folder + "/" + name).c_str());
        g_dir_close(dir);
      }
      g_mkdir_with_parents(folder.c_str(), 0700);
    }
    // As the app saves a session, with its sign-in's tag in both stores.
    const json keychain = {{"com.pellowick.pellowick",
                            {{"user", "0F0E0D0C-0B0A-0908-0706-050403020100"},
                             {"QQSessionTag", "11111111-2222-4333-8444-555555555555"},
                             {"QQToken", kOldToken}}}};
    const json defaults = {{"QQOpenID", kOldOpenId},
                           {"QQExpirationDate", oldExpiry},
                           {"QQSessionTag", "11111111-2222-4333-8444-555555555555"}};
    ASSERT_TRUE(
        g_file_set_contents((dataFolder + "/keychain.json").c_str(), keychain.dump().c_str(), -1, nullptr));
    ASSERT_TRUE(
        g_file_set_contents((configFolder + "/defaults.json").c_str(), defaults.dump().c_str(), -1, nullptr));
  }

  // What the next start makes of the stores: "old", "new", "absent", "mixed",
  // or "torn" when a file is not a whole JSON object.
  std::string nextStart() {
    for (const std::string& path : {dataFolder + "/keychain.json", configFolder + "/defaults.json"}) {
      gchar* text = nullptr;
      if (!g_file_get_contents(path.c_str(), &text, nullptr, nullptr)) continue;
      const bool whole = json::parse(text, nullptr, false).is_object();
      g_free(text);
      if (!whole) return "torn";
    }
    // The app's own restore, in a process of its own on the same files.
    Platform platform;
    platform.log = std::make_shared<test::RecordingLog>();
    platform.clock = std::make_shared<gtk::GlibClock>();
    platform.device = std::make_shared<gtk::DesktopDevice>([] { return Rect{0, 0, 375, 667}; });
    platform.keychain = std::make_shared<gtk::FileKeychain>(dataFolder + "/keychain.json", platform.log);
    platform.defaults =
        std::make_shared<gtk::FileUserDefaults>(configFolder + "/defaults.json", platform.log);
    auto service = std::make_shared<RestoringService>();
    platform.qqLogin = service;
    Process process(std::move(platform));
    if (!PWKUser::sharedUser()->loadSavedSession()) return "absent";
    const auto& c = *service->client;
    const int old = (c.token == kOldToken) + (c.openid == kOldOpenId) + (c.expiry == oldExpiry);
    return old == 3 ? "old" : old == 0 ? "new" : "mixed";
  }

  static constexpr const char* kOldToken = "00000000000000000000000000000OLD";
  static constexpr const char* kOldOpenId = "0000000000000000000000000OLDOPEN";
  const double oldExpiry = static_cast<double>(std::time(nullptr) + 10 * 86400);
  ScratchHome home;
  test::SoupTestServer server;
  std::string dataFolder, configFolder;
};

// Starting from a saved session, the app signs in again and is killed 0 to 7
// ms after the first temporary file of its save appears.
TEST_F(SessionKill, AKillWhileASignInIsSavedLeavesAWholeSessionOrNone) {
  std::map<std::string, int> outcomes;
  const int rounds = killRounds();
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    restoreSavedSession();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(nextStart(), "old") << "the session saved before does not load";

    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    for (const std::string& folder : {dataFolder, configFolder}) {
      ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
    }
    SpawnedApp app({PWK_APP_BINARY}, appEnvironment(home, server.origin()));
    ASSERT_TRUE(app.started());
    // Enter on the sign-in screen once it is there: until the save begins,
    // a press may come before the screen, and goes nowhere.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kDeadline);
    bool saving = false;
    while (!saving && app.running() && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{watch, POLLIN, 0};
      if (poll(&ready, 1, 100) > 0) {
        alignas(inotify_event) char events[4096];
        const ssize_t n = read(watch, events, sizeof events);
        for (ssize_t at = 0; at < n;) {
          const auto* event = reinterpret_cast<const inotify_event*>(events + at);
          const std::string name = event->len ? event->name : "";
          // A write's temporary: the file's name, a dot and six letters or digits.
          for (const char* store : {"keychain.json.", "defaults.json."}) {
            saving = saving || (name.rfind(store, 0) == 0 && name.size() == std::string(store).size() + 6);
          }
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        continue;
      }
      pressKeyInWindowOf(app.pid(), XK_Return);
      waitFor([] { return false; }, 0);  // lets the app's exit be seen
    }
    // 0 to 7 ms, spread over a few rounds and evenly over every eight.
    const int delay = (round * 3) % 8;
    if (saving) {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      kill(app.pid(), SIGKILL);
    }
    close(watch);
    ASSERT_TRUE(saving) << "the app never began to save a sign-in";
    ASSERT_TRUE(app.waitForExit()) << "the killed app never ended";
    const std::string outcome = nextStart();
    ++outcomes[outcome];
    EXPECT_TRUE(outcome == "old" || outcome == "new" || outcome == "absent")
        << "killed " << delay << " ms after the save began: " << outcome;
  }
  std::printf("session kills: %d rounds; wholly new %d, wholly old %d, absent %d, mixed %d, torn %d\n",
              rounds, outcomes["new"], outcomes["old"], outcomes["absent"], outcomes["mixed"],
              outcomes["torn"]);
}

}  // namespace
}  // namespace pwk::e2e
