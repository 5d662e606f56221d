/*
 * Tests the app's launch through AppFixture and a test platform. The tests cover the home address
 * the root page loads, the statistics and WeChat set-up, the order of the launch steps, and reuse
 * of the keychain's device id. The journaling wrappers forward to the test platform's bundle and
 * keychain, or replace the WeChat client. Each one appends to the navigation host's event list, so
 * data reads and UI events appear in one ordered list. The last test overrides the service origin
 * through an environment variable and then removes the override.
 */
#include <gtest/gtest.h>

#include <regex>

#include "config/Config.h"
#include "tests/support/AppFixture.h"

namespace pwk {
namespace {

using test::AppFixture;
using test::TestWebView;

// Home address prefix; the device id follows it, and the promotion id is appended when one is
// present.
const std::string kHome = config::serviceOrigin() + "/home/?yjid=";

TEST(Launch, RootPageStartsLoadingTheHomePageBeforeLaunchReturns) {
  AppFixture app;
  app.launch();
  auto& web = AppFixture::web(app.page(0));
  ASSERT_EQ(web.loads.size(), 1u);
  // The device id in the address must match the uppercase hexadecimal 8-4-4-4-12 pattern.
  EXPECT_TRUE(std::regex_match(
      web.loads[0].url,
      std::regex(config::serviceOrigin() + "/home/\\?yjid=[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}")))
      << web.loads[0].url;
  // The root page is pushed before the window is shown.
  EXPECT_EQ(app.t.ui->host.events.front(), "push");
  EXPECT_EQ(app.t.ui->host.events.at(1), "showWindow");
  EXPECT_EQ(app.t.ui->host.windowBackground, Color::white());
  EXPECT_EQ(app.t.ui->host.bar.appearanceTintColor, Color::red_());
}

TEST(Launch, HomeAddressCarriesThePromotionIdOnlyWhenNotEmpty) {
  // Promotion file contents and the suffix each produces. No file, an empty file or whitespace
  // only gives no suffix; otherwise surrounding whitespace is dropped, so "promo1\n" gives
  // "&tuiguangid=promo1".
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, ""},
      {"", ""},
      {" \n", ""},
      {"promo1\n", "&tuiguangid=promo1"},
      // Inserted unchanged, characters with a meaning in a URL included.
      {"a&b=c d", "&tuiguangid=a&b=c d"},
  };
  for (const auto& [file, suffix] : cases) {
    AppFixture app;
    // Presetting the device id under this service and account fixes the expected address.
    app.t.keychain->items[{"com.pellowick.pellowick", "user"}] = "DEVICE";
    if (file) app.t.bundle->addResource("sourceid.dat", *file);
    app.launch();
    EXPECT_EQ(app.page(0)->url(), kHome + "DEVICE" + suffix);
  }
}

TEST(Launch, StatisticsSettingsInOrderThenStart) {
  AppFixture app;
  app.launch();
  EXPECT_EQ(
      app.t.statistics->calls,
      (std::vector<std::string>{"setEnableExceptionLog NO", "setChannelId 企业版", "setLogStrategy 0",
                                "setEnableDebugOn NO", "setLogSendWifiOnly YES", "setSessionResumeInterval 1",
                                "startWithAppId " + config::statsAppId()}));
  EXPECT_EQ(app.t.weixin->registeredAppIds, std::vector<std::string>{config::weixinAppId()});
}

// Reads of the promotion id and the device id and the WeChat registration,
// written into the navigation host's events so that one list shows the order.
struct JournalingBundle : Bundle {
  // Holds the event list by reference, so the list must outlive the wrapper; here it belongs to
  // the test platform's navigation host.
  JournalingBundle(std::shared_ptr<Bundle> inner, std::vector<std::string>& events)
      : inner(inner), events(events) {}
  std::optional<std::string> pathForResource(const std::string& name,
                                             const std::string& type) const override {
    // Only a lookup of the resource named sourceid is journaled, whatever its type.
    if (name == "sourceid") events.push_back("promotion id read");
    return inner->pathForResource(name, type);
  }
  std::optional<std::string> contentsOfFile(const std::string& path) const override {
    return inner->contentsOfFile(path);
  }
  std::string bundleURL() const override { return inner->bundleURL(); }
  std::string bundleVersion() const override { return inner->bundleVersion(); }
  std::shared_ptr<Bundle> inner;
  std::vector<std::string>& events;
};

struct JournalingKeychain : Keychain {
  JournalingKeychain(std::shared_ptr<Keychain> inner, std::vector<std::string>& events)
      : inner(inner), events(events) {}
  std::optional<std::string> passwordForService(const std::string& service,
                                                const std::string& account) override {
    events.push_back("device id read");
    return inner->passwordForService(service, account);
  }
  StoreWrite setPassword(const std::string& password, const std::string& service,
                         const std::string& account) override {
    return inner->setPassword(password, service, account);
  }
  std::shared_ptr<Keychain> inner;
  std::vector<std::string>& events;
};

struct JournalingWeixin : WeixinClientStandIn {
  explicit JournalingWeixin(std::vector<std::string>& events) : events(events) {}
  // Records the registration and reports success without registering anywhere.
  bool registerApp(const std::string& appId) override {
    events.push_back("WeChat register " + appId);
    return true;
  }
  std::vector<std::string>& events;
};

TEST(Launch, StepsRunInOrder) {
  test::TestPlatform t;
  t.bundle->addResource("sourceid.dat", "promo1");
  auto& events = t.ui->host.events;
  Platform platform = t.platform();
  // The wrappers replace the copied platform's parts before the Process is built, so the launch
  // code sees only them.
  platform.bundle = std::make_shared<JournalingBundle>(t.bundle, events);
  platform.keychain = std::make_shared<JournalingKeychain>(t.keychain, events);
  platform.weixin = std::make_shared<JournalingWeixin>(events);
  Process process{platform};
  auto delegate = std::make_shared<FNRAppDelegate>();

  delegate->applicationDidFinishLaunchingWithOptions();
  // Both ids are read before the root page is pushed, and WeChat registration comes after the
  // window is shown and the appearance tint is set.
  EXPECT_EQ(events,
            (std::vector<std::string>{"promotion id read", "device id read", "push", "showWindow",
                                      "appearance tint", "WeChat register " + config::weixinAppId()}));
}

TEST(Launch, SecondLaunchWithTheSameKeychainSendsTheSameDeviceId) {
  // Items copied out of the first run's keychain act as storage that persists between launches.
  std::map<std::pair<std::string, std::string>, std::string> keychain;
  std::string first;
  {
    AppFixture app;
    app.launch();
    first = app.page(0)->url();
    keychain = app.t.keychain->items;
  }
  AppFixture again;
  again.t.keychain->items = keychain;
  again.launch();
  EXPECT_EQ(again.page(0)->url(), first);
  // No write shows that the stored id was reused rather than replaced.
  EXPECT_EQ(again.t.keychain->writes, 0);
}

TEST(Launch, ServiceOriginCanBeOverriddenAtRunTime) {
  // The trailing slash in the override is dropped from the origin, yet it still forms the home
  // address.
  setenv("PWK_SERVICE_ORIGIN", "http://127.0.0.1:8080/", 1);
  EXPECT_EQ(config::serviceOrigin(), "http://127.0.0.1:8080");
  EXPECT_EQ(FNRAppDelegate::homeURL("ID", "p"), "http://127.0.0.1:8080/home/?yjid=ID&tuiguangid=p");
  unsetenv("PWK_SERVICE_ORIGIN");
  // With the variable unset, the origin falls back to the compiled one, so later tests see the
  // default.
  EXPECT_EQ(config::serviceOrigin(), config::compiledServiceOrigin());
}

}  // namespace
}  // namespace pwk
