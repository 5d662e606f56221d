// The saved QQ session on the desktop's files, with the process killed at any
// moment of a save: before or after each of its renames.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/gtk/FileKeychain.h"
#include "platform/gtk/FileUserDefaults.h"
#include "platform/gtk/GObjectPtr.h"
#include "tests/desktop/RenameHook.h"
#include "tests/desktop/SoupTestServer.h"
#include "user/QQSessionStore.h"

namespace pwk {
namespace {

constexpr double kNow = 1.7e9;
const QQSessionStore::Session kOld{"OLDTOKEN", "OLDOPENID", kNow + 1000};
const QQSessionStore::Session kNew{"NEWTOKEN", "NEWOPENID", kNow + 2000};
// Valid JSON nested far deeper than any stack could follow: 200 KB.
const std::string kDeepFile = "{\"pad\":" + std::string(100000, '[') + std::string(100000, ']') + "}";

class QQSessionFiles : public testing::Test {
 protected:
  void SetUp() override {
    gtk::GCharPtr made(g_dir_make_tmp("pwk-session-XXXXXX", nullptr));
    ASSERT_TRUE(made);
    root_ = made.get();
  }
  void TearDown() override { clear(); }

  void clear() {
    for (const char* folder : {"/data", "/config"}) {
      const std::string path = root_ + folder;
      if (GDir* dir = g_dir_open(path.c_str(), 0, nullptr)) {
        while (const char* name = g_dir_read_name(dir)) ::unlink((path + "/" + name).c_str());
        g_dir_close(dir);
      }
      ::rmdir(path.c_str());
    }
  }
  std::string keychainPath() const { return root_ + "/data/keychain.json"; }
  std::string defaultsPath() const { return root_ + "/config/defaults.json"; }
  // Files as the app never writes them.
  void writeFiles(const std::string& keychain, const std::string& defaults) const {
    for (const auto& [path, text] :
         {std::pair{keychainPath(), keychain}, std::pair{defaultsPath(), defaults}}) {
      gtk::GCharPtr folder(g_path_get_dirname(path.c_str()));
      g_mkdir_with_parents(folder.get(), 0700);
      ASSERT_TRUE(g_file_set_contents(path.c_str(), text.c_str(), -1, nullptr));
    }
  }

  static bool save(const std::string& keychainPath, const std::string& defaultsPath,
                   const QQSessionStore::Session& s) {
    auto log = std::make_shared<test::RecordingLog>();
    gtk::FileKeychain keychain(keychainPath, log);
    gtk::FileUserDefaults defaults(defaultsPath, log);
    return static_cast<bool>(
        QQSessionStore(keychain, defaults).save(s.accessToken, s.openId, s.expirationDate));
  }

  // Saves the new session in a child process that ends itself at its
  // `renameAt`-th rename, before or after it, as a kill would end it. Whether
  // the child got that far.
  bool killedSaving(int renameAt, bool afterIt) {
    const pid_t child = ::fork();
    if (child == 0) {
      int renames = 0;
      auto hook = [&](const char*) {
        if (++renames == renameAt) ::_exit(0);
      };
      (afterIt ? test::afterRename : test::beforeRename) = hook;
      save(keychainPath(), defaultsPath(), kNew);
      ::_exit(3);  // fewer renames than that
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // What a start makes of the files: "old", "new", "none", "mixed", or "torn"
  // when a file is not whole JSON.
  std::string loaded() const {
    for (const std::string& path : {keychainPath(), defaultsPath()}) {
      gchar* text = nullptr;
      if (!g_file_get_contents(path.c_str(), &text, nullptr, nullptr)) continue;
      gtk::GCharPtr owned(text);
      if (!nlohmann::json::parse(text, nullptr, false).is_object()) return "torn";
    }
    auto log = std::make_shared<test::RecordingLog>();
    gtk::FileKeychain keychain(keychainPath(), log);
    gtk::FileUserDefaults defaults(defaultsPath(), log);
    const auto got = QQSessionStore(keychain, defaults).load(kNow);
    if (got.state != QQSessionStore::State::Whole) return "none";
    auto same = [&](const QQSessionStore::Session& s) {
      return got.session.accessToken == s.accessToken && got.session.openId == s.openId &&
             got.session.expirationDate == s.expirationDate;
    };
    return same(kOld) ? "old" : same(kNew) ? "new" : "mixed";
  }

  std::string root_;
};

TEST_F(QQSessionFiles, AKillBeforeOrAfterAnyRenameLeavesAWholeSessionOrNone) {
  // How many renames a save makes.
  int renames = 0;
  test::beforeRename = [&](const char*) { ++renames; };
  ASSERT_TRUE(save(keychainPath(), defaultsPath(), kNew));
  test::beforeRename = nullptr;
  ASSERT_GE(renames, 3);
  ASSERT_EQ(loaded(), "new");

  for (bool savedBefore : {true, false}) {
    for (int at = 1; at <= renames; ++at) {
      for (bool afterIt : {false, true}) {
        SCOPED_TRACE(std::string(savedBefore ? "from a saved session" : "from none") + ", killed " +
                     (afterIt ? "after" : "before") + " rename " + std::to_string(at) + " of " +
                     std::to_string(renames));
        clear();
        if (savedBefore) {
          ASSERT_TRUE(save(keychainPath(), defaultsPath(), kOld));
        }
        ASSERT_TRUE(killedSaving(at, afterIt)) << "the save never came to that rename";
        const std::string got = loaded();
        if (afterIt && at == renames) {
          EXPECT_EQ(got, "new");
        } else if (!afterIt && at == 1 && savedBefore) {
          EXPECT_EQ(got, "old");
        } else {
          EXPECT_TRUE(got == "none" || (savedBefore && got == "old")) << got;
        }
      }
    }
  }
}

// What the files may hold that the app never writes: a part of another JSON
// type, or a part missing. Only a session whose parts are all there and of
// their types loads. A file that holds what no store of its kind holds (a
// token that is no text, an expiry that is null, an expiry out of JSON's
// range, nesting) is set aside.
TEST_F(QQSessionFiles, ASessionLoadsOnlyWithEveryPartThereAndOfItsType) {
  auto keychainWith = [](const std::string& token) {
    return R"({"com.pellowick.pellowick":{"QQSessionTag":"T","QQToken":)" + token + "}}";
  };
  auto defaultsWith = [](const std::string& openId, const std::string& expiry) {
    std::string text = R"({"QQSessionTag":"T")";
    if (!openId.empty()) text += R"(,"QQOpenID":)" + openId;
    if (!expiry.empty()) text += R"(,"QQExpirationDate":)" + expiry;
    return text + "}";
  };
  const std::string later = std::to_string(kNow + 1000);
  using State = QQSessionStore::State;
  struct Case {
    const char* what;
    std::string keychain, defaults;
    State state;
    std::string setAside;  // the file set aside, if one is
  };
  const Case cases[] = {
      {"every part", keychainWith(R"("TOKEN")"), defaultsWith(R"("OID")", later), State::Whole, ""},
      {"a token that is a number", keychainWith("5"), defaultsWith(R"("OID")", later), State::NotWhole,
       keychainPath()},
      {"an open id that is a number", keychainWith(R"("TOKEN")"), defaultsWith("5", later), State::NotWhole,
       ""},
      {"no open id", keychainWith(R"("TOKEN")"), defaultsWith("", later), State::NotWhole, ""},
      {"an expiry that is text", keychainWith(R"("TOKEN")"), defaultsWith(R"("OID")", R"("tomorrow")"),
       State::NotWhole, ""},
      {"an expiry that is null", keychainWith(R"("TOKEN")"), defaultsWith(R"("OID")", "null"), State::Absent,
       defaultsPath()},
      {"no expiry", keychainWith(R"("TOKEN")"), defaultsWith(R"("OID")", ""), State::Absent, ""},
      {"an expiry out of range", keychainWith(R"("TOKEN")"), defaultsWith(R"("OID")", "1e400"), State::Absent,
       defaultsPath()},
      {"defaults nested 100,000 deep", keychainWith(R"("TOKEN")"), kDeepFile, State::Absent, defaultsPath()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear();
    writeFiles(c.keychain, c.defaults);
    ASSERT_FALSE(HasFatalFailure());
    auto log = std::make_shared<test::RecordingLog>();
    gtk::FileKeychain keychain(keychainPath(), log);
    gtk::FileUserDefaults defaults(defaultsPath(), log);
    const auto loaded = QQSessionStore(keychain, defaults).load(kNow);
    EXPECT_EQ(loaded.state, c.state);
    if (c.state == State::Whole) {
      EXPECT_EQ(loaded.session.accessToken, "TOKEN");
      EXPECT_EQ(loaded.session.openId, "OID");
    }
    EXPECT_EQ(log->lines.size(), c.setAside.empty() ? 0u : 1u);
    for (const auto& line : log->lines) EXPECT_EQ(line.rfind(c.setAside + " set aside as ", 0), 0u) << line;
  }
}

// A sign-in writes the keychain and the defaults: over files nested far deeper
// than any stack could follow, it sets them aside and saves the session whole.
TEST_F(QQSessionFiles, ASignInIsSavedOverFilesNestedDeep) {
  writeFiles(kDeepFile, kDeepFile);
  ASSERT_FALSE(HasFatalFailure());
  auto log = std::make_shared<test::RecordingLog>();
  gtk::FileKeychain keychain(keychainPath(), log);
  gtk::FileUserDefaults defaults(defaultsPath(), log);
  EXPECT_TRUE(QQSessionStore(keychain, defaults).save(kNew.accessToken, kNew.openId, kNew.expirationDate));
  EXPECT_EQ(loaded(), "new");
  ASSERT_EQ(log->lines.size(), 2u);
  EXPECT_EQ(log->lines[0].rfind(keychainPath() + " set aside as ", 0), 0u) << log->lines[0];
  EXPECT_EQ(log->lines[1].rfind(defaultsPath() + " set aside as ", 0), 0u) << log->lines[1];
}

}  // namespace
}  // namespace pwk
