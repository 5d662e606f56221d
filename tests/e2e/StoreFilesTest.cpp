// The built pellowick started on a keychain file that is no store of ours, one
// that cannot be read, or on a data folder that cannot be written: it starts,
// its page gets a device id, it keeps to a bounded memory, and its log says
// what became of the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "tests/desktop/ProcessMemory.h"
#include "tests/e2e/E2EHarness.h"

namespace pwk::e2e {
namespace {

// The home page asks for the device id as it loads and hands the answer back
// to the service, as a page of the service would.
const std::string kHome =
    page("Home",
         "<script>function GetPhonedvdid(id) {"
         " new Image().src = '/seen?id=' + encodeURIComponent(id); }"
         "var f = document.createElement('iframe'); f.src = 'pwkcallback://getDeviceID';"
         "document.body.appendChild(f);</script>");

// What the app holds at its peak, from its start until its page has the device
// id, is about 150 MB, and 250 MB under the sanitizers. Reading /dev/zero
// without a bound passes this within seconds.
constexpr long kPeakBoundKiB = 512 * 1024;

class StoreFiles : public testing::Test {
 protected:
  void SetUp() override {
    server.serve("/home/", reply(200, kHome, "text/html; charset=utf-8"));
    server.serve("/seen", reply(200, ""));
  }

  struct Run {
    std::string failed;  // why the run did not come to its page's device id; "" when it did
    std::string homeId;  // the device id in the home page's address
    std::string pageId;  // the one the page was given
    long peakKiB = 0;
    std::string log;  // its standard error
  };

  // Starts the app on a home (behind `wrapper`, when given) and waits until
  // its page has been given the device id, stopping it early when it takes
  // more memory than the bound or ends.
  Run start(const ScratchHome& home, std::vector<std::string> wrapper = {}) {
    Run run;
    const std::size_t homesBefore = requests("/home/").size(), seenBefore = requests("/seen").size();
    const std::string logPath = home.root() + "/app.log";
    wrapper.push_back(PWK_APP_BINARY);
    {
      SpawnedApp app(wrapper, appEnvironment(home, server.origin()), false, logPath);
      if (!app.started()) {
        run.failed = "never started";
        return run;
      }
      auto over = [&] {
        run.peakKiB = std::max(run.peakKiB, test::peakResidentKiB(app.pid()));
        return run.peakKiB > kPeakBoundKiB;
      };
      const bool seen =
          waitFor([&] { return over() || !app.running() || requests("/seen").size() > seenBefore; });
      if (over()) {
        run.failed = "took more than " + std::to_string(kPeakBoundKiB) + " KiB";
      } else if (!app.running()) {
        run.failed = "ended by itself";
      } else if (!seen) {
        run.failed = "its page never had the device id";
      }
    }
    std::ifstream file(logPath);
    std::stringstream text;
    text << file.rdbuf();
    run.log = text.str();
    const auto homes = requests("/home/");
    const auto seen = requests("/seen");
    if (homes.size() > homesBefore) run.homeId = valueOf(homes.back().query, "yjid=");
    if (seen.size() > seenBefore) run.pageId = valueOf(seen.back().query, "id=");
    return run;
  }

  std::vector<test::ReceivedRequest> requests(const std::string& path) const {
    std::vector<test::ReceivedRequest> matching;
    for (auto& r : server.requests()) {
      if (r.path == path) matching.push_back(r);
    }
    return matching;
  }
  static std::string valueOf(const std::string& query, const std::string& key) {
    return query.rfind(key, 0) == 0 ? query.substr(key.size()) : "";
  }

  test::SoupTestServer server;
};

std::string keychainHolding(const std::string& id, std::size_t padding = 0) {
  return R"({"com.pellowick.pellowick":{"user":")" + id + R"(","pad":")" + std::string(padding, 'x') + "\"}}";
}

TEST_F(StoreFiles, AKeychainThatIsNoStoreOfOursIsSetAsideAndTheAppStartsAsUsual) {
  const std::string id = "0F0E0D0C-0B0A-0908-0706-050403020100";
  struct Kind {
    const char* what;
    std::function<void(const std::string& path)> make;
    const char* why;  // why it is set aside; nothing for a file that is used
  };
  const Kind kinds[] = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "a FIFO, not a regular file"},
      {"a link to /dev/zero", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); },
       "a symbolic link to a character device, not a regular file"},
      {"a folder", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); },
       "a folder, not a regular file"},
      {"a valid keychain of 60 MB",
       [&](const std::string& p) { std::ofstream(p) << keychainHolding(id, 60 << 20); }, "too large"},
      {"a keychain nested 100,000 deep",
       [](const std::string& p) {
         std::ofstream(p) << "{\"pad\":" << std::string(100000, '[') << std::string(100000, ']') << "}";
       },
       "an array where an object of texts belongs, under the key \"pad\""},
      {"a device id that is a number",
       [](const std::string& p) { std::ofstream(p) << R"({"com.pellowick.pellowick":{"user":12345}})"; },
       "a number where a text belongs, under the key \"com.pellowick.pellowick\" / \"user\""},
      {"a link to a regular file",
       [&](const std::string& p) {
         std::ofstream(p + ".real") << keychainHolding(id);
         ASSERT_EQ(::symlink((p + ".real").c_str(), p.c_str()), 0);
       },
       nullptr},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    ScratchHome home;
    const std::string folder = home.dataHome() + "/pellowick";
    const std::string keychain = folder + "/keychain.json";
    ASSERT_EQ(g_mkdir_with_parents(folder.c_str(), 0700), 0);
    kind.make(keychain);
    ASSERT_FALSE(HasFatalFailure());

    const Run run = start(home);
    std::printf("%s: peak %ld KiB\n", kind.what, run.peakKiB);
    EXPECT_EQ(run.failed, "");
    EXPECT_EQ(run.pageId, run.homeId);
    if (!kind.why) {
      EXPECT_EQ(run.homeId, id) << "the linked keychain is read";
      EXPECT_EQ(run.log.find("set aside"), std::string::npos) << run.log;
      continue;
    }
    EXPECT_EQ(run.homeId.size(), 36u) << "a new device id";
    const std::string told = keychain + " set aside as " + keychain + ".damaged-";
    const auto line = run.log.find(told);
    EXPECT_NE(line, std::string::npos) << run.log;
    if (line == std::string::npos) continue;
    const std::string rest = run.log.substr(line, run.log.find('\n', line) - line);
    EXPECT_NE(rest.find(kind.why), std::string::npos) << rest;
    EXPECT_NE(rest.find("this device gets a new device id"), std::string::npos) << rest;
  }
}

// Root reads and writes files that are not its own all the same: there the app
// runs without that power, as an ordinary user's app does.
std::vector<std::string> asOrdinaryUser() {
  if (::geteuid() != 0) return {};
  return {"setpriv", "--bounding-set=-dac_override,-dac_read_search"};
}

// A keychain left by another user may be a good one: the app runs on an id of
// its own for the run, and the file is neither moved nor written over.
TEST_F(StoreFiles, AKeychainThatCannotBeReadIsLeftAsItIs) {
  const std::string id = "0F0E0D0C-0B0A-0908-0706-050403020100";
  ScratchHome home;
  const std::string folder = home.dataHome() + "/pellowick";
  const std::string keychain = folder + "/keychain.json";
  ASSERT_EQ(g_mkdir_with_parents(folder.c_str(), 0700), 0);
  std::ofstream(keychain) << keychainHolding(id);
  ASSERT_EQ(::chmod(keychain.c_str(), 0), 0);

  const Run run = start(home, asOrdinaryUser());
  EXPECT_EQ(run.failed, "");
  EXPECT_EQ(run.homeId.size(), 36u);
  EXPECT_NE(run.homeId, id);
  EXPECT_EQ(run.pageId, run.homeId);
  EXPECT_NE(
      run.log.find(keychain + " cannot be read now (Permission denied): left as it is, and not written in "
                              "this run"),
      std::string::npos)
      << run.log;
  std::ifstream file(keychain);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), keychainHolding(id));
  GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
  ASSERT_TRUE(dir);
  std::vector<std::string> names;
  while (const char* name = g_dir_read_name(dir)) {
    if (std::string(name).rfind("keychain.json", 0) == 0) names.push_back(name);
  }
  g_dir_close(dir);
  EXPECT_EQ(names, std::vector<std::string>{"keychain.json"}) << "nothing set aside";
}

TEST_F(StoreFiles, ADataFolderThatCannotBeWrittenIsToldAndTheIdHoldsForTheRun) {
  struct Case {
    const char* what;
    std::function<void(const std::string& folder)> make;
    std::vector<std::string> wrapper;
    const char* reason;
  };
  const Case cases[] = {
      {"a read-only folder",
       [](const std::string& f) { ASSERT_EQ(g_mkdir_with_parents(f.c_str(), 0500), 0); }, asOrdinaryUser(),
       "cannot be written: Permission denied"},
      {"a file where the folder should be",
       [](const std::string& f) {
         ASSERT_EQ(g_mkdir_with_parents(f.substr(0, f.rfind('/')).c_str(), 0700), 0);
         std::ofstream(f) << "not a folder";
       },
       {},
       "its folder cannot be made: Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchHome home;
    const std::string folder = home.dataHome() + "/pellowick";
    c.make(folder);
    ASSERT_FALSE(HasFatalFailure());

    const Run run = start(home, c.wrapper);
    EXPECT_EQ(run.failed, "");
    EXPECT_EQ(run.homeId.size(), 36u);
    EXPECT_EQ(run.pageId, run.homeId) << "one device id for the whole run";
    const std::string told = "device id not saved (" + folder + "/keychain.json: " + c.reason +
                             "): a new device id at the next start";
    EXPECT_NE(run.log.find(told), std::string::npos) << run.log;
  }
}

}  // namespace
}  // namespace pwk::e2e
