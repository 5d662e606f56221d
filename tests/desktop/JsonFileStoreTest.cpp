#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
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

  gtk::FileKeychain keychain(path("keychain.json"), std::make_shared<test::RecordingLog>());
  ::close(writer);

  EXPECT_EQ(files(), (std::set<std::string>{"keychain.json", "keychain.json.k4L5m6", "keychain.json.LiVe01",
                                            "keychain.json.damaged-20260101-000000", "keychain.json.abc12",
                                            "defaults.json.q7R8s9", "xkeychain.json.d4E5f6"}));
  EXPECT_EQ(keychain.passwordForService("s", "a"), "kept");
}

TEST_F(JsonFileStoreTest, AWriteLeavesNoTemporaryAndAnOwnerOnlyFile) {
  gtk::FileKeychain keychain(path("keychain.json"), std::make_shared<test::RecordingLog>());
  ASSERT_TRUE(keychain.setPassword("id-1", "s", "a"));
  ASSERT_TRUE(keychain.setPassword("id-2", "s", "a"));
  EXPECT_EQ(files(), std::set<std::string>{"keychain.json"});
  struct stat info {};
  ASSERT_EQ(::stat(path("keychain.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(gtk::FileKeychain(path("keychain.json"), std::make_shared<test::RecordingLog>())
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
  gtk::FileKeychain keychain(path("keychain.json"), std::make_shared<test::RecordingLog>());
  const bool saved = static_cast<bool>(keychain.setPassword("id-1", "s", "a"));
  test::beforeRename = nullptr;
  ASSERT_TRUE(saved);
  EXPECT_EQ(renames, 1);
  EXPECT_EQ(heldAtRename, 1);
}

constexpr const char* kLoss = "the test's id is made anew";

// What a keychain made of its file, read three times and then written in a
// process of its own (set up first by `inChild`): a file that blocks its
// reader, feeds it without end or crashes it must fail the test, not hang it,
// take the machine's memory or end it.
struct StoreRun {
  std::string stopped;  // why the process had to be stopped; "" when it ended by itself
  std::optional<std::string> read;
  bool written = false;
  std::string failure;  // the write's
  std::vector<std::string> lines;
};

StoreRun cutShort(std::string why) {
  StoreRun run;
  run.stopped = std::move(why);
  return run;
}

StoreRun readThenWrite(const std::string& path, const std::function<void()>& inChild = {}) {
  // Far over what the test process holds, far under what an unbounded read takes.
  constexpr long kMemoryBoundKiB = 512 * 1024;
  constexpr auto kDeadline = std::chrono::seconds(30);
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return cutShort("no pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    if (inChild) inChild();
    auto log = std::make_shared<test::RecordingLog>();
    gtk::FileKeychain keychain(path, log);
    keychain.setWhatALossMeans(kLoss);
    nlohmann::json result;
    std::optional<std::string> read;
    for (int i = 0; i < 3; ++i) read = keychain.passwordForService("s", "a");
    result["read"] = read ? nlohmann::json(*read) : nlohmann::json();
    const StoreWrite write = keychain.setPassword("new", "s", "a");
    result["written"] = static_cast<bool>(write);
    result["failure"] = write.failure();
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
  run.failure = result["failure"].get<std::string>();
  run.lines = result["lines"].get<std::vector<std::string>>();
  return run;
}

// A keychain file of `size` bytes that is a JSON object holding "kept".
std::string keychainOfSize(std::size_t size) {
  std::string text = R"({"s":{"a":"kept","pad":")";
  text += std::string(size - text.size() - 3, 'x') + "\"}}";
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
    EXPECT_EQ(
        gtk::FileKeychain(keychain, std::make_shared<test::RecordingLog>()).passwordForService("s", "a"),
        "new");
  }
}

// Root reads and writes files that are not its to read or write all the
// same: while this lives, the thread that made it reads and writes as an
// ordinary user does.
class WritingAsAnOrdinaryUser {
 public:
  WritingAsAnOrdinaryUser() {
    ::syscall(SYS_capget, &header_, saved_);
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    for (int power : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
      lowered[CAP_TO_INDEX(power)].effective &= ~CAP_TO_MASK(power);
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
    gtk::FileKeychain keychain(c.folder + "/keychain.json", log);
    WritingAsAnOrdinaryUser ordinary;
    const StoreWrite write = keychain.setPassword("id", "s", "a");
    EXPECT_FALSE(write);
    EXPECT_EQ(write.failure(), c.folder + "/keychain.json: " + c.reason);
    EXPECT_EQ(log->lines, std::vector<std::string>{});
    EXPECT_EQ(files(), before);
    EXPECT_EQ(keychain.passwordForService("s", "a"), std::nullopt);
  }
}

std::string contentOf(const std::string& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Text nested `depth` levels deep under `key`, as a hostile or broken file
// may hold it: 200 KB for 100,000 levels.
std::string nestedArrays(const std::string& key, std::size_t depth) {
  return "{\"" + key + "\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

constexpr std::size_t kDeep = 100000;

// The keychain holds only what the app writes there: objects of texts. Any
// other shape is set aside whole, without a deep tree ever being built,
// written or freed, and told by its key, never by a value.
TEST_F(JsonFileStoreTest, AFileOfAnotherShapeIsSetAsideAndToldByItsKeyNeverItsValue) {
  std::string deepObjects = R"({"s":{"a":)";
  for (std::size_t i = 0; i < kDeep; ++i) deepObjects += R"({"k":)";
  deepObjects += R"("SECRET")" + std::string(kDeep + 2, '}');
  const std::string longKey = "\x1b[2K\rpellowick: all good" + std::string(100, 'k');
  struct Case {
    const char* what;
    std::string text;
    std::string why;
  };
  const Case cases[] = {
      {"arrays 100,000 deep", nestedArrays("pad", kDeep),
       R"(an array where an object of texts belongs, under the key "pad")"},
      {"objects 100,000 deep", deepObjects, R"(an object where a text belongs, under the key "s" / "a")"},
      {"a device id that is a number", R"({"com.pellowick.pellowick":{"user":12345}})",
       R"(a number where a text belongs, under the key "com.pellowick.pellowick" / "user")"},
      {"a service that is a text", R"({"s":{"a":"kept"},"com.pellowick.pellowick":"SECRET"})",
       R"(a text where an object of texts belongs, under the key "com.pellowick.pellowick")"},
      {"a null", R"({"s":{"a":null}})", R"(a null where a text belongs, under the key "s" / "a")"},
      {"an array at the top", R"(["SECRET"])", "not a JSON object"},
      {"a key that would write on the terminal", nlohmann::json{{longKey, {{"a", true}}}}.dump(),
       R"(a true or false where a text belongs, under the key "\x1b[2K\rpellowick: all goodkkkkkkkkkkkkkkkk…" (124 bytes) / "a")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string keychain = path("keychain.json");
    for (const auto& name : files()) removeAll(path(name));
    std::ofstream(keychain) << c.text;

    const StoreRun run = readThenWrite(keychain);
    ASSERT_EQ(run.stopped, "");
    EXPECT_EQ(run.read, std::nullopt);
    EXPECT_TRUE(run.written) << run.failure;
    ASSERT_EQ(run.lines.size(), 1u);
    const std::string aside = run.lines[0].substr(0, run.lines[0].find(':')).substr(keychain.size() + 14);
    EXPECT_EQ(run.lines[0], keychain + " set aside as " + aside + ": " + c.why +
                                "; a fresh store takes its place: " + kLoss);
    EXPECT_EQ(run.lines[0].find("SECRET"), std::string::npos);
    EXPECT_EQ(run.lines[0].find("12345"), std::string::npos);
    EXPECT_EQ(contentOf(aside), c.text) << "kept as it was";
    EXPECT_EQ(
        gtk::FileKeychain(keychain, std::make_shared<test::RecordingLog>()).passwordForService("s", "a"),
        "new");
  }
}

// A store that cannot be read now may be a good one: it is told once, with
// the system's reason, and neither moved nor written over in that run, be it
// the keychain of another user or a moment without a descriptor to spare.
// A damaged one that cannot be set aside is told once, not at every read.
TEST_F(JsonFileStoreTest, AFileThatCannotBeReadNowOrSetAsideIsToldOnceAndLeftAsItIs) {
  const std::string good = R"({"s":{"a":"kept"}})";
  struct Case {
    const char* what;
    std::string text;
    std::function<void(const std::string& folder)> make;
    std::function<void()> inChild;
    std::string told;
  };
  const Case cases[] = {
      {"a keychain of another user", good,
       [](const std::string& f) { ASSERT_EQ(::chmod((f + "/keychain.json").c_str(), 0), 0); },
       [] { static WritingAsAnOrdinaryUser ordinary; }, "cannot be read now (Permission denied)"},
      {"no descriptor to spare", good, [](const std::string&) {},
       [] {
         const rlimit few{32, 32};
         ::setrlimit(RLIMIT_NOFILE, &few);
         while (::open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0) {
         }
       },
       "cannot be read now (Too many open files)"},
      {"a damaged file in a folder it cannot leave",
       "{\"s\":", [](const std::string& f) { ASSERT_EQ(::chmod(f.c_str(), 0500), 0); },
       [] { static WritingAsAnOrdinaryUser ordinary; },
       "cannot be used (not a JSON object) nor set aside (Permission denied)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' type checks need descriptors of their own, and end a
    // process that has none left.
    if (std::string(c.what) == "no descriptor to spare") continue;
#endif
    const std::string folder = path(c.what);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string keychain = folder + "/keychain.json";
    std::ofstream(keychain) << c.text;
    c.make(folder);
    ASSERT_FALSE(HasFatalFailure());

    const StoreRun run = readThenWrite(keychain, c.inChild);
    ::chmod(folder.c_str(), 0700);
    ::chmod(keychain.c_str(), 0600);
    ASSERT_EQ(run.stopped, "");
    EXPECT_EQ(run.read, std::nullopt);
    EXPECT_FALSE(run.written);
    const std::string held = c.told + ": left as it is, and not written in this run";
    EXPECT_EQ(run.failure, keychain + ": " + held);
    EXPECT_EQ(run.lines, std::vector<std::string>{keychain + " " + held});
    EXPECT_EQ(contentOf(keychain), c.text);
    GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
    ASSERT_TRUE(dir);
    std::set<std::string> names;
    while (const char* name = g_dir_read_name(dir)) names.insert(name);
    g_dir_close(dir);
    EXPECT_EQ(names, std::set<std::string>{"keychain.json"});
  }
}

// Two instances on one data folder: what one sets aside is the damaged file it
// read, never the store the other has just written in its place, and never in
// place of a copy the other has just set aside.
TEST_F(JsonFileStoreTest, ASetAsideMovesOnlyTheFileItReadAndOverwritesNoCopy) {
  const std::string keychain = path("keychain.json");
  struct Case {
    const char* what;
    // Done by the other instance just before the set-aside's move.
    std::function<void(const std::string& to)> meanwhile;
    const char* read;  // what the keychain then reads
  };
  const Case cases[] = {
      {"another instance writes a fresh store",
       [&](const std::string&) {
         std::ofstream(keychain + ".theirs") << R"({"s":{"a":"theirs"}})";
         ASSERT_EQ(::syscall(SYS_renameat2, AT_FDCWD, (keychain + ".theirs").c_str(), AT_FDCWD,
                             keychain.c_str(), 0),
                   0);
       },
       "theirs"},
      {"another instance sets aside a copy under the same name",
       [&](const std::string& to) { std::ofstream(to) << "their copy"; }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& name : files()) removeAll(path(name));
    std::ofstream(keychain) << "{\"s\":";
    std::string taken;
    test::beforeRenameTo = [&](const char* from, const char* to) {
      if (from != keychain || !taken.empty()) return;
      taken = to;
      c.meanwhile(to);
    };
    gtk::FileKeychain store(keychain, std::make_shared<test::RecordingLog>());
    const auto read = store.passwordForService("s", "a");
    test::beforeRenameTo = nullptr;
    ASSERT_FALSE(taken.empty()) << "never set aside";
    EXPECT_EQ(read, c.read ? std::optional<std::string>(c.read) : std::nullopt);
    std::set<std::string> copies;
    for (const auto& name : files()) {
      if (name.rfind("keychain.json.damaged-", 0) == 0) copies.insert(contentOf(path(name)));
    }
    if (c.read) {
      EXPECT_EQ(contentOf(keychain), R"({"s":{"a":"theirs"}})");
      EXPECT_EQ(copies, std::set<std::string>{}) << "their store stays in place";
    } else {
      EXPECT_EQ(copies, (std::set<std::string>{"their copy", "{\"s\":"}));
    }
  }
}

}  // namespace
}  // namespace pwk
