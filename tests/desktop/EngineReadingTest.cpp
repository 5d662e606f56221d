// What WebKit makes of awkward addresses, and what the bridge decides on it:
// the engine's reading, not the text, says who a page is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/gtk/DesktopWebView.h"
#include "web/BridgeAccess.h"

namespace pwk {
namespace {

using gtk::DesktopWebView;

class EngineReading : public testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() / ("pwk-reading-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "bundle" / "img");
    std::filesystem::create_directories(root / "bundle-evil");
    std::ofstream(root / "bundle" / "wifi.html") << "<p>wifi</p>";
    // A link inside the bundle that leads out of it.
    std::filesystem::create_directory_symlink(root, root / "bundle" / "out");
    bundleURL = "file://" + (root / "bundle").string() + "/";
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  bool allowed(const std::string& page) {
    return pageMayUseBridge(DesktopWebView::engineReading(page), DesktopWebView::engineReading(service),
                            DesktopWebView::engineReading(bundleURL));
  }

  std::filesystem::path root;
  std::string bundleURL;
  const std::string service = "http://127.0.0.1:8123";
};

TEST_F(EngineReading, TheBridgeAnswersTheServiceOriginAndBundleFilesOnly) {
  const std::pair<std::string, bool> cases[] = {
      {service + "/home/?yjid=1", true},
      {"HTTP://127.0.0.1:8123/x", true},
      {"http://127.1:8123/", true},  // the same address to the engine
      {"http://evil.test\\@127.0.0.1:8123/", false},
      {"http://127.0.0.1:8123:/", false},
      {"http://127.0.0.1:8123@evil.test/", false},
      {"http://127.0.0.1:8123.evil.test/", false},
      {"https://127.0.0.1:8123/", false},
      {"http://127.0.0.1:8124/", false},
      {"http://127.0.0.1/", false},
      {bundleURL, true},
      {bundleURL + "wifi.html", true},
      {bundleURL + "img/../wifi.html", true},
      {bundleURL + "%2e%2e/bundle-evil/x.html", false},
      {bundleURL + "..", false},
      {bundleURL + "..\\bundle-evil\\x.html", false},
      {bundleURL + "out/bundle-evil/x.html", false},
      {"file://" + (root / "bundle-evil").string() + "/x.html", false},
      {"file:///etc/passwd", false},
      {"about:blank", false},
      {"data:text/html,x", false},
      {"", false},
      {"not an address", false},
  };
  for (const auto& [page, expected] : cases) EXPECT_EQ(allowed(page), expected) << page;
}

TEST_F(EngineReading, OriginsKeepIPv6BracketsAndDropDefaultPorts) {
  auto origin = [](const std::string& address) { return DesktopWebView::engineReading(address).origin; };
  ASSERT_TRUE(origin("http://[::1]:8080/home/"));
  EXPECT_EQ(*origin("http://[::1]:8080/home/"), (SecurityOrigin{"http", "[::1]", 8080}));
  EXPECT_EQ(origin("http://[::1]:8080/task/list.html"), origin("http://[::1]:8080/home/"));
  EXPECT_FALSE(origin("http://::1:8080/task/list.html"));
  EXPECT_EQ(*origin("http://m.example:80/"), (SecurityOrigin{"http", "m.example", 0}));
  // What open in place composes from a page's text, read as the engine loads it.
  EXPECT_EQ(*origin("http://127.0.0.1:8080@127.0.0.2:8080/x"), (SecurityOrigin{"http", "127.0.0.2", 8080}));
  EXPECT_FALSE(origin("http://127.0.0.1:8080.evil.test/"));
  EXPECT_EQ(origin("http://m.example\\@evil.test/")->host, "m.example");
}

}  // namespace
}  // namespace pwk
