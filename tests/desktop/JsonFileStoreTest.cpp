#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>

#include "platform/gtk/FileKeychain.h"
#include "platform/gtk/GObjectPtr.h"
#include "tests/desktop/ProcessMemory.h"
#include "tests/desktop/RenameHook.h"
#include "tests/desktop/SoupTestServer.h"

namespace pwk {
namespace {

class JsonFileStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    gtk::GCharPtr made(g_dir_make_tmp("pwk-store-XXXXXX", nullptr));
    ASSERT_TRUE(made);
    folder_ = made.get();
  }
  void TearDown() override { removeAll(folder_); }

  static void removeAll(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      if (GDir* dir = g_dir_open(path.c_str(), 0, nullptr)) {
        while (const char* name = g_dir_read_name(dir)) removeAll(path + "/" + name);
        g_dir_close(dir);
      }
      ::rmdir(path.c_str());
    } else {
      ::unlink(path.c_str());
    }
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

  gtk::FileKeychain keychain(path("keychain.json"), std::make_shared<test::RecordingLog>(), "");
  ::close(writer);

  EXPECT_EQ(files(), (std::set<std::string>{"keychain.json", "keychain.json.k4L5m6", "keychain.json.LiVe01",
                                            "keychain.json.damaged-20260101-000000", "keychain.json.abc12",
                                            "defaults.json.q7R8s9", "xkeychain.json.d4E5f6"}));
  EXPECT_EQ(keychain.passwordForService("s", "a"), "kept");
}

TEST_F(JsonFileStoreTest, AWriteLeavesNoTemporaryAndAnOwnerOnlyFile) {
  gtk::FileKeychain keychain(path("keychain.json"), std::make_shared<test::RecordingLog>(), "");
  ASSERT_TRUE(keychain.setPassword("id-1", "s", "a"));
  ASSERT_TRUE(keychain.setPassword("id-2", "s", "a"));
  EXPECT_EQ(files(), std::set<std::string>{"keychain.json"});
  struct stat info {};
  ASSERT_EQ(::stat(path("keychain.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(gtk::FileKeychain(path("keychain.json"), std::make_shared<test::RecordingLog>(), "")
                .passwordForService("s", "a"),
            "id-2");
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
  gtk::FileKeychain keychain(path("keychain.json"), std::make_shared<test::RecordingLog>(), "");
  const bool saved = static_cast<bool>(keychain.setPassword("id-1", "s", "a"));
  test::beforeRename = nullptr;
  ASSERT_TRUE(saved);
  EXPECT_EQ(renames, 1);
  EXPECT_EQ(heldAtRename, 1);
}

constexpr const char* kLoss = "the test's id is made anew";

// What a keychain made of its file, read and then written in a process of its
// own: a file that blocks its reader or feeds it without end must fail the
// test, not hang it or take the machine's memory.
struct StoreRun {
  std::string stopped;  // why the process had to be stopped; "" when it ended by itself
  std::optional<std::string> read;
  bool written = false;
  std::vector<std::string> lines;
};

StoreRun cutShort(std::string why) {
  StoreRun run;
  run.stopped = std::move(why);
  return run;
}

StoreRun readThenWrite(const std::string& path) {
  // Far over what the test process holds, far under what an unbounded read takes.
  constexpr long kMemoryBoundKiB = 512 * 1024;
  constexpr auto kDeadline = std::chrono::seconds(30);
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return cutShort("no pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    auto log = std::make_shared<test::RecordingLog>();
    gtk::FileKeychain keychain(path, log, kLoss);
    nlohmann::json result;
    const auto read = keychain.passwordForService("s", "a");
    result["read"] = read ? nlohmann::json(*read) : nlohmann::json();
    result["written"] = static_cast<bool>(keychain.setPassword("new", "s", "a"));
    result["lines"] = log->lines;
    const std::string text = result.dump();
    const bool sent = ::write(pipeEnds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  StoreRun run;
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    const long peak = test::peakResidentKiB(child);
    if (peak > kMemoryBoundKiB) run.stopped = "took " + std::to_string(peak) + " KiB";
    if (std::chrono::steady_clock::now() > deadline) run.stopped = "still reading after 30 s";
    if (!run.stopped.empty()) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;) text.append(chunk, n);
  ::close(pipeEnds[0]);
  if (!run.stopped.empty()) return run;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return cutShort("ended with status " + std::to_string(status));
  const auto result = nlohmann::json::parse(text, nullptr, false);
  if (!result.is_object()) return cutShort("said nothing");
  if (result["read"].is_string()) run.read = result["read"].get<std::string>();
  run.written = result["written"].get<bool>();
  run.lines = result["lines"].get<std::vector<std::string>>();
  return run;
}

// A keychain file of `size` bytes that is a JSON object holding "kept".
std::string keychainOfSize(std::size_t size) {
  std::string text = R"({"s":{"a":"kept"},"pad":")";
  text += std::string(size - text.size() - 2, 'x') + "\"}";
  return text;
}

TEST_F(JsonFileStoreTest, AFileThatIsNoSmallRegularFileIsSetAsideAsItIsAndTold) {
  struct Kind {
    const char* what;
    std::function<void(const std::string& path)> make;
    // What the set-aside copy is, and why; for a file that is used: nothing.
    std::optional<mode_t> setAsideAs;
    const char* why;
  };
  const std::string target = path("elsewhere.json");
  std::ofstream(target) << R"({"s":{"a":"kept"}})";
  const Kind kinds[] = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, S_IFIFO,
       "a FIFO, not a regular file"},
      {"a link to /dev/zero", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); },
       S_IFLNK, "a symbolic link to a character device, not a regular file"},
      {"a folder",
       [](const std::string& p) {
         ASSERT_EQ(::mkdir(p.c_str(), 0700), 0);
         std::ofstream(p + "/inside") << "kept with it";
       },
       S_IFDIR, "a folder, not a regular file"},
      {"a file over the bound",
       [](const std::string& p) { std::ofstream(p) << keychainOfSize(gtk::AtomicFile::kMaxSize + 1); },
       S_IFREG, "too large: 1048577 bytes"},
      {"a file not a JSON object", [](const std::string& p) { std::ofstream(p) << R"({"s":)"; }, S_IFREG,
       "not a JSON object"},
      {"a file at the bound",
       [](const std::string& p) { std::ofstream(p) << keychainOfSize(gtk::AtomicFile::kMaxSize); },
       std::nullopt, ""},
      {"a link to a regular file",
       [&](const std::string& p) { ASSERT_EQ(::symlink(target.c_str(), p.c_str()), 0); }, std::nullopt, ""},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    const std::string keychain = path("keychain.json");
    removeAll(keychain);
    for (const auto& name : files()) {
      if (name.rfind("keychain.json.damaged-", 0) == 0) removeAll(path(name));
    }
    kind.make(keychain);
    ASSERT_FALSE(HasFatalFailure());

    const StoreRun run = readThenWrite(keychain);
    EXPECT_EQ(run.stopped, "");
    if (!run.stopped.empty()) continue;
    EXPECT_TRUE(run.written);
    if (!kind.setAsideAs) {
      EXPECT_EQ(run.read, "kept");
      EXPECT_EQ(run.lines, std::vector<std::string>{});
      continue;
    }
    EXPECT_EQ(run.read, std::nullopt);
    // Moved as it is, never followed: a link stays a link, a folder keeps what it holds.
    std::string aside;
    for (const auto& name : files()) {
      if (name.rfind("keychain.json.damaged-", 0) == 0) aside = path(name);
    }
    if (aside.empty()) {
      ADD_FAILURE() << "nothing was set aside";
      continue;
    }
    struct stat info {};
    ASSERT_EQ(::lstat(aside.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & S_IFMT, *kind.setAsideAs);
    EXPECT_EQ(run.lines.size(), 1u);
    for (const std::string& line : run.lines) {
      EXPECT_EQ(line.rfind(keychain + " set aside as " + aside + ": " + kind.why, 0), 0u) << line;
      EXPECT_NE(line.find(kLoss), std::string::npos) << line;
    }
    // A fresh store took its place.
    EXPECT_EQ(gtk::FileKeychain(keychain, std::make_shared<test::RecordingLog>(), kLoss)
                  .passwordForService("s", "a"),
              "new");
  }
}

// Root writes into a read-only folder all the same: while this lives, the
// thread that made it writes as an ordinary user does.
class WritingAsAnOrdinaryUser {
 public:
  WritingAsAnOrdinaryUser() {
    ::syscall(SYS_capget, &header_, saved_);
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
    ::syscall(SYS_capset, &header_, lowered);
  }
  ~WritingAsAnOrdinaryUser() { ::syscall(SYS_capset, &header_, saved_); }
  WritingAsAnOrdinaryUser(const WritingAsAnOrdinaryUser&) = delete;
  WritingAsAnOrdinaryUser& operator=(const WritingAsAnOrdinaryUser&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
};

// The store says which file and the system's reason, for its caller to log
// with what follows; it logs nothing itself and leaves nothing behind.
TEST_F(JsonFileStoreTest, AWriteThatCannotBeMadeSaysWhereAndWhy) {
  struct Case {
    const char* what;
    std::string folder;
    std::function<void(const std::string& folder)> make;
    std::string reason;
  };
  const Case cases[] = {
      {"a read-only folder", path("read-only"),
       [](const std::string& f) { ASSERT_EQ(::mkdir(f.c_str(), 0500), 0); },
       "cannot be written: Permission denied"},
      {"a file where the folder should be", path("a-file"),
       [](const std::string& f) { std::ofstream(f) << "x"; }, "its folder cannot be made: Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make(c.folder);
    ASSERT_FALSE(HasFatalFailure());
    const std::set<std::string> before = files();
    auto log = std::make_shared<test::RecordingLog>();
    gtk::FileKeychain keychain(c.folder + "/keychain.json", log, kLoss);
    WritingAsAnOrdinaryUser ordinary;
    const StoreWrite write = keychain.setPassword("id", "s", "a");
    EXPECT_FALSE(write);
    EXPECT_EQ(write.failure(), c.folder + "/keychain.json: " + c.reason);
    EXPECT_EQ(log->lines, std::vector<std::string>{});
    EXPECT_EQ(files(), before);
    EXPECT_EQ(keychain.passwordForService("s", "a"), std::nullopt);
  }
}

}  // namespace
}  // namespace pwk
