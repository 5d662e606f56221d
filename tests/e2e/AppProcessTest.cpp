// The built pellowick executable, run as its own process the way a user
// starts it, against a loopback copy of the service.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "tests/e2e/E2EHarness.h"

namespace pwk::e2e {
namespace {

class AppProcess : public testing::Test {
 protected:
  void SetUp() override { server.serve("/home/", reply(200, page("Home"), "text/html")); }

  // Starts the app, waits for its home page request, stops it; returns the
  // query of that request.
  std::string runOnce(const std::vector<std::string>& extraEnv = {}) {
    std::size_t before = homeRequests().size();
    std::vector<std::string> settings = appEnvironment(home, server.origin());
    settings.insert(settings.end(), extraEnv.begin(), extraEnv.end());
    SpawnedApp app({PWK_APP_BINARY}, settings);
    if (!app.started()) return "";
    bool asked = waitFor([&] { return homeRequests().size() > before; });
    app.stop();
    if (!asked) {
      ADD_FAILURE() << "the app never asked for its home page";
      return "";
    }
    return homeRequests().back().query;
  }

  std::vector<test::ReceivedRequest> homeRequests() const {
    std::vector<test::ReceivedRequest> home;
    for (auto& r : server.requests()) {
      if (r.path == "/home/") home.push_back(r);
    }
    return home;
  }

  ScratchHome home;
  test::SoupTestServer server;
};

TEST_F(AppProcess, KeepsItsDeviceIdFromOneRunToTheNext) {
  std::string first = runOnce();
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      first, m, std::regex("yjid=([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})")))
      << first;
  EXPECT_EQ(runOnce(), first);

  // The id lives in an owner-only file of the data folder.
  struct stat info {};
  ASSERT_EQ(stat((home.dataHome() + "/pellowick/keychain.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A new data folder is a new device.
  ScratchHome other;
  EXPECT_NE(runOnce(other.environment()), first);
}

TEST_F(AppProcess, ADamagedKeychainIsSetAsideNotFatal) {
  std::string folder = home.dataHome() + "/pellowick";
  g_mkdir_with_parents(folder.c_str(), 0700);
  ASSERT_TRUE(g_file_set_contents((folder + "/keychain.json").c_str(), "{\"com.pellowick", -1, nullptr));
  std::string query = runOnce();
  EXPECT_TRUE(std::regex_match(query, std::regex("yjid=[0-9A-F-]{36}"))) << query;
  GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
  ASSERT_TRUE(dir);
  bool keptAside = false;
  while (const char* name = g_dir_read_name(dir)) {
    std::string n = name;
    if (n.rfind("keychain.json.damaged-", 0) == 0) {
      gchar* kept = nullptr;
      g_file_get_contents((folder + "/" + n).c_str(), &kept, nullptr, nullptr);
      keptAside = kept && std::string(kept) == "{\"com.pellowick";
      g_free(kept);
    }
  }
  g_dir_close(dir);
  EXPECT_TRUE(keptAside);
  // The new id was stored in a fresh file and is kept.
  EXPECT_EQ(runOnce(), query);
}

}  // namespace
}  // namespace pwk::e2e
