#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "platform/gtk/FileKeychain.h"
#include "platform/gtk/GObjectPtr.h"
#include "tests/desktop/RenameHook.h"

namespace pwk {
namespace {

class JsonFileStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    gtk::GCharPtr made(g_dir_make_tmp("pwk-store-XXXXXX", nullptr));
    ASSERT_TRUE(made);
    folder_ = made.get();
  }
  void TearDown() override {
    for (const auto& name : files()) ::unlink(path(name).c_str());
    ::rmdir(folder_.c_str());
  }

  std::string path(const std::string& name) const { return folder_ + "/" + name; }

  // A file as a write killed before its rename leaves it, written `age`
  // seconds ago.
  void leave(const std::string& name, std::time_t age) {
    std::ofstream(path(name)) << R"({"half":)";
    const timespec then{std::time(nullptr) - age, 0};
    const timespec times[2] = {then, then};
    ASSERT_EQ(::utimensat(AT_FDCWD, path(name).c_str(), times, 0), 0);
  }

  std::set<std::string> files() const {
    std::set<std::string> names;
    if (GDir* dir = g_dir_open(folder_.c_str(), 0, nullptr)) {
      while (const char* name = g_dir_read_name(dir)) names.insert(name);
      g_dir_close(dir);
    }
    return names;
  }

  std::string folder_;
};

TEST_F(JsonFileStoreTest, OpeningRemovesOnlyItsOwnAbandonedTemporaries) {
  constexpr std::time_t kHour = 3600;
  leave("keychain.json.a1B2c3", kHour);  // abandoned: removed
  leave("keychain.json.Zz9yY8", kHour);  // abandoned: removed
  leave("keychain.json.k4L5m6", 0);      // just made: its writer may not hold it yet
  leave("keychain.json.LiVe01", kHour);  // held by a writer that is still at work
  leave("keychain.json.damaged-20260101-000000", kHour);
  leave("keychain.json.abc12", kHour);    // not a temporary's name
  leave("defaults.json.q7R8s9", kHour);   // another store's
  leave("xkeychain.json.d4E5f6", kHour);  // another file's
  std::ofstream(path("keychain.json")) << R"({"s":{"a":"kept"}})";
  int writer = ::open(path("keychain.json.LiVe01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);

  gtk::FileKeychain keychain(path("keychain.json"));
  ::close(writer);

  EXPECT_EQ(files(), (std::set<std::string>{"keychain.json", "keychain.json.k4L5m6", "keychain.json.LiVe01",
                                            "keychain.json.damaged-20260101-000000", "keychain.json.abc12",
                                            "defaults.json.q7R8s9", "xkeychain.json.d4E5f6"}));
  EXPECT_EQ(keychain.passwordForService("s", "a"), "kept");
}

TEST_F(JsonFileStoreTest, AWriteLeavesNoTemporaryAndAnOwnerOnlyFile) {
  gtk::FileKeychain keychain(path("keychain.json"));
  ASSERT_TRUE(keychain.setPassword("id-1", "s", "a"));
  ASSERT_TRUE(keychain.setPassword("id-2", "s", "a"));
  EXPECT_EQ(files(), std::set<std::string>{"keychain.json"});
  struct stat info {};
  ASSERT_EQ(::stat(path("keychain.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(gtk::FileKeychain(path("keychain.json")).passwordForService("s", "a"), "id-2");
}

// A cleaner in another process must never take a temporary for abandoned while
// its writer is still between the flush and the rename.
TEST_F(JsonFileStoreTest, AWriteHoldsItsTemporaryLockedUntilItsRename) {
  int renames = 0, heldAtRename = 0;
  test::beforeRename = [&](const char* from) {
    ++renames;
    int fd = ::open(from, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ++heldAtRename;
    ::close(fd);
  };
  gtk::FileKeychain keychain(path("keychain.json"));
  const bool saved = keychain.setPassword("id-1", "s", "a");
  test::beforeRename = nullptr;
  ASSERT_TRUE(saved);
  EXPECT_EQ(renames, 1);
  EXPECT_EQ(heldAtRename, 1);
}

}  // namespace
}  // namespace pwk
