#include <gtest/gtest.h>

#include <regex>

#include "config/Config.h"
#include "tests/support/AppFixture.h"

namespace pwk {
namespace {

using test::AppFixture;
using test::TestWebView;

const std::string kHome = config::serviceOrigin() + "/home/?yjid=";

TEST(Launch, RootPageStartsLoadingTheHomePageBeforeLaunchReturns) {
  AppFixture app;
  app.launch();
  auto& web = AppFixture::web(app.page(0));
  ASSERT_EQ(web.loads.size(), 1u);
  EXPECT_TRUE(std::regex_match(web.loads[0].url,
                               std::regex(config::serviceOrigin() +
                                          "/home/\\?yjid=[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}")))
      << web.loads[0].url;
  EXPECT_EQ(app.t.ui->host.events.front(), "push");
  EXPECT_EQ(app.t.ui->host.events.at(1), "showWindow");
  EXPECT_EQ(app.t.ui->host.windowBackground, Color::white());
  EXPECT_EQ(app.t.ui->host.bar.appearanceTintColor, Color::red_());
}

TEST(Launch, HomeAddressCarriesThePromotionIdOnlyWhenNotEmpty) {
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
    app.t.keychain->items[{"com.pellowick.pellowick", "user"}] = "DEVICE";
    if (file) app.t.bundle->addResource("sourceid.dat", *file);
    app.launch();
    EXPECT_EQ(app.page(0)->url(), kHome + "DEVICE" + suffix);
  }
}

TEST(Launch, StatisticsSettingsInOrderThenStart) {
  AppFixture app;
  app.launch();
  EXPECT_EQ(app.t.statistics->calls,
            (std::vector<std::string>{"setEnableExceptionLog NO", "setChannelId 企业版", "setLogStrategy 0",
                                      "setEnableDebugOn NO", "setLogSendWifiOnly YES",
                                      "setSessionResumeInterval 1", "startWithAppId " + config::statsAppId()}));
  EXPECT_EQ(app.t.weixin->registeredAppIds, std::vector<std::string>{config::weixinAppId()});
}

TEST(Launch, SecondLaunchWithTheSameKeychainSendsTheSameDeviceId) {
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
  EXPECT_EQ(again.t.keychain->writes, 0);
}

TEST(Launch, ServiceOriginCanBeOverriddenAtRunTime) {
  setenv("PWK_SERVICE_ORIGIN", "http://127.0.0.1:8080/", 1);
  EXPECT_EQ(config::serviceOrigin(), "http://127.0.0.1:8080");
  EXPECT_EQ(FNRAppDelegate::homeURL("ID", "p"), "http://127.0.0.1:8080/home/?yjid=ID&tuiguangid=p");
  unsetenv("PWK_SERVICE_ORIGIN");
  EXPECT_EQ(config::serviceOrigin(), config::compiledServiceOrigin());
}

}  // namespace
}  // namespace pwk
