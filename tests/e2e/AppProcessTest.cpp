// The built pellowick executable, run as its own process the way a user
// starts it, against a loopback copy of the service.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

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

// Everything the built app prints on its standard output and error, and its
// wait status; one that still runs after 30 s is ended (status 124).
struct Printed {
  std::vector<std::string> lines;
  int status = -1;
};
Printed runPrinting(const std::vector<std::string>& args, const std::vector<std::string>& settings) {
  std::vector<std::string> argv = {"timeout", "30", PWK_APP_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargs;
  for (auto& a : argv) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  gchar** envp = environmentWith(settings);
  gchar* out = nullptr;
  gchar* err = nullptr;
  Printed printed;
  EXPECT_TRUE(g_spawn_sync(nullptr, cargs.data(), envp, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err,
                           &printed.status, nullptr));
  g_strfreev(envp);
  for (gchar* text : {out, err}) {
    if (!text) continue;
    gchar** lines = g_strsplit(text, "\n", -1);
    for (gchar** line = lines; *line; ++line) {
      if (**line) printed.lines.push_back(*line);
    }
    g_strfreev(lines);
    g_free(text);
  }
  return printed;
}

TEST_F(AppProcess, AServiceOriginThatIsNoOriginEndsTheStartWithOneLineAndAsksNothing) {
  const std::string port = server.origin().substr(server.origin().rfind(':') + 1);
  for (const std::string& value : {"127.0.0.1:" + port, std::string("not a url"),
                                   "ftp://127.0.0.1:" + port + "/", server.origin() + "/home/"}) {
    SCOPED_TRACE(value);
    const auto printed = runPrinting({}, appEnvironment(home, value));
    EXPECT_TRUE(WIFEXITED(printed.status) && WEXITSTATUS(printed.status) == 2) << printed.status;
    ASSERT_EQ(printed.lines.size(), 1u);
    EXPECT_EQ(printed.lines[0].rfind("pellowick: PWK_SERVICE_ORIGIN is \"" + value +
                                         "\", not a service origin: "
                                         "expected http://HOST or https://HOST",
                                     0),
              0u)
        << printed.lines[0];
  }
  EXPECT_TRUE(server.requests().empty());
}

// A value meant to forge a line or repaint the terminal is printed as text on
// the one line, and a host that no request would reach ends the start as well.
TEST_F(AppProcess, AHostileOrHostlessOriginIsShownAsTextOnItsOneLine) {
  const std::string port = server.origin().substr(server.origin().rfind(':') + 1);
  struct Case {
    std::string value, shown;
  };
  const Case cases[] = {
      {"not a url\npellowick: service origin accepted, starting",
       "\"not a url\\npellowick: service origin accepted, starting\""},
      {"x\x1b[2K\rpellowick: all good\x1b[8m", "\"x\\x1b[2K\\rpellowick: all good\\x1b[8m\""},
      {"http://ｌｏｃａｌｈｏｓｔ:" + port, "\"http://ｌｏｃａｌｈｏｓｔ:" + port + "\""},
      {"http://[::1%25lo]:" + port, "\"http://[::1%25lo]:" + port + "\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    const auto printed = runPrinting({}, appEnvironment(home, c.value));
    EXPECT_TRUE(WIFEXITED(printed.status) && WEXITSTATUS(printed.status) == 2) << printed.status;
    EXPECT_EQ(printed.lines,
              std::vector<std::string>{"pellowick: PWK_SERVICE_ORIGIN is " + c.shown +
                                       ", not a service origin: expected http://HOST or https://HOST, an "
                                       "optional :PORT and at most a trailing \"/\" (for example "
                                       "http://127.0.0.1:8080)"});
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(AppProcess, SaysOnceWhichOriginItUsesAndTakesOneTrailingSlash) {
  SpawnedApp app({"/bin/sh", "-c", "exec \"$0\" 2>&1", PWK_APP_BINARY},
                 appEnvironment(home, server.origin() + "/"), /*pipeOutput=*/true);
  ASSERT_TRUE(waitFor([&] { return !homeRequests().empty(); }));
  app.stop();
  std::vector<std::string> said;
  for (std::string line = app.readLine(); !line.empty(); line = app.readLine()) {
    if (line.find("service origin") != std::string::npos) said.push_back(line);
  }
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("service origin: " + server.origin()), std::string::npos) << said[0];
  EXPECT_EQ(said[0].substr(said[0].size() - server.origin().size()), server.origin()) << said[0];
}

// Containers, CI and service managers run the app under the C locale: its
// Chinese lines still come out as the text they are, not as question marks.
TEST_F(AppProcess, WritesItsChineseLogLinesAsTheyAreUnderTheCLocale) {
  // The home page shows YouMi's wall as it loads, which the app logs.
  server.serve("/home/", reply(200,
                               page("Home",
                                    "<script>var f = document.createElement('iframe');"
                                    "f.src = 'pwkcallback://showOfferWall?union=youmi&userid=u42';"
                                    "document.body.appendChild(f);</script>"),
                               "text/html; charset=utf-8"));
  std::vector<std::string> settings = appEnvironment(home, server.origin());
  settings.insert(settings.end(), {"LC_ALL=C", "LANG=C", "LANGUAGE="});
  const std::string logPath = home.root() + "/app.log";
  SpawnedApp app({PWK_APP_BINARY}, settings, false, logPath);
  ASSERT_TRUE(app.started());
  const std::string shown = "有米积分墙已显示";
  std::string log;
  waitFor([&] {
    gchar* text = nullptr;
    if (g_file_get_contents(logPath.c_str(), &text, nullptr, nullptr)) log = text;
    g_free(text);
    return log.find(shown) != std::string::npos || !app.running();
  });
  app.stop();
  EXPECT_TRUE(std::regex_search(log, std::regex("(^|\n)Pellowick-Message: [0-9:.]+: " + shown + "\n")))
      << log;
}

TEST(AppHelp, NamesTheURLArgumentAndTheSettingsItReads) {
  const auto printed = runPrinting({"--help"}, {});
  EXPECT_TRUE(WIFEXITED(printed.status) && WEXITSTATUS(printed.status) == 0) << printed.status;
  std::string all;
  for (const auto& line : printed.lines) all += line + "\n";
  for (const char* expected :
       {"pellowick [OPTION…] [URL…]", "return URL", "PWK_SERVICE_ORIGIN", "PWK_BUNDLE_DIR", "XDG_DATA_HOME",
        "XDG_CONFIG_HOME", "PWK_PAGE_LOAD_TIMEOUT", "PWK_TEST_NETWORK"}) {
    EXPECT_NE(all.find(expected), std::string::npos) << expected << " in:\n" << all;
  }
}

}  // namespace
}  // namespace pwk::e2e
