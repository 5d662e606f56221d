#include <gtest/gtest.h>

#include "config/Config.h"
#include "tests/support/AppFixture.h"
#include "tests/support/ScriptCall.h"

namespace pwk {
namespace {

using test::AppFixture;
using test::TestWebView;

// A launched, online app whose root page shows a page of the service at `current`.
struct Dispatch : testing::Test {
  AppFixture app;
  std::shared_ptr<PWKWebViewController> page;
  void SetUp() override {
    app.t.keychain->items[{"com.pellowick.pellowick", "user"}] = "0F0E0D0C-0B0A-0908-0706-050403020100";
    app.launchOnline();
    page = app.page(0);
    web().mainDocument = page->url();
  }
  TestWebView& web() { return AppFixture::web(page); }
  // The service's page asks.
  void tap(const std::string& url) {
    web().mainDocument = config::serviceOrigin() + "/home/";
    EXPECT_FALSE(web().navigate(url, NavigationType::LinkClicked)) << url;
    app.t.loop->runUntilIdle();
  }
  std::size_t loads() { return web().loads.size(); }
};

TEST_F(Dispatch, OpenInPlaceKeepsSchemeHostAndPortAndAppendsTheQueryUndecoded) {
  struct Case {
    std::string current, bridge, expected;
  };
  const Case cases[] = {
      {"http://m.example:8080/a/b?x=1#f", "pwkcallback://newopen?/task/list.html?id=3",
       "http://m.example:8080/task/list.html?id=3"},
      {"http://m.example:8080/a/b?x=1#f", "pwkcallback://selfopen?/task/list.html?id=3",
       "http://m.example:8080/task/list.html?id=3"},
      {"http://u:p@m.example/a", "pwkcallback://newopen?/a%20b", "http://m.example/a%20b"},
      {"https://m.example/a", "pwkcallback://selfopen?/x#y", "https://m.example/x#y"},
      {"http://[::1]:8080/home/", "pwkcallback://newopen?/task/list.html",
       "http://[::1]:8080/task/list.html"},
      {"http://[::1]/", "pwkcallback://selfopen?/x", "http://[::1]/x"},
  };
  for (const auto& c : cases) {
    page->setUrl(c.current);
    tap(c.bridge);
    EXPECT_EQ(page->url(), c.expected) << c.bridge;
    EXPECT_EQ(web().loads.back().url, c.expected);
    EXPECT_EQ(web().loads.back().kind, TestWebView::Load::Request);
  }
  EXPECT_EQ(app.delegate->mainNavigation()->viewControllers().size(), 1u) << "no page pushed";

  // A later refresh reloads the in-place address.
  page->setUrl("http://m.example:8080/");
  tap("pwkcallback://newopen?/task/list.html?id=3");
  tap("pwkcallback://refresh");
  EXPECT_EQ(web().loads.back().url, "http://m.example:8080/task/list.html?id=3");
}

TEST_F(Dispatch, OpenInPlaceThatWouldLeaveTheOriginOpensNothingAndSaysSo) {
  struct Case {
    std::string current, bridge, composed;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/a", "pwkcallback://selfopen?@127.0.0.2:8080/x",
       "http://127.0.0.1:8080@127.0.0.2:8080/x"},
      {"http://127.0.0.1:8080/a", "pwkcallback://newopen?.evil.test/", "http://127.0.0.1:8080.evil.test/"},
      {"http://m.example/a", "pwkcallback://selfopen?.evil.test/", "http://m.example.evil.test/"},
      {"http://m.example/a", "pwkcallback://newopen?:8081/x", "http://m.example:8081/x"},
      // Without "?" the whole bridge text is appended, as the query text rule says.
      {"http://m.example/a", "pwkcallback://newopen", "http://m.examplepwkcallback://newopen"},
  };
  for (const auto& c : cases) {
    page->setUrl(c.current);
    const auto before = loads();
    app.t.log->lines.clear();
    tap(c.bridge);
    EXPECT_EQ(loads(), before) << c.bridge;
    EXPECT_EQ(page->url(), c.current) << c.bridge;
    EXPECT_EQ(app.t.log->lines,
              std::vector<std::string>{"open in place refused for address \"" + c.composed + "\""});
  }
}

TEST_F(Dispatch, OpenInPlaceWithoutAnAbsoluteAddressDoesNothing) {
  for (const char* current : {"", "relative/path", "mailto:x@example.com"}) {
    page->setUrl(current);
    const auto before = loads();
    tap("pwkcallback://newopen?/x");
    EXPECT_EQ(loads(), before) << current;
    EXPECT_EQ(page->url(), current);
  }
}

TEST_F(Dispatch, DeviceIdAndVersionScripts) {
  tap("pwkcallback://getDeviceID");
  // The answer carries the device id: the page checks, as it runs it, that it
  // is still the service's document.
  EXPECT_EQ(test::scriptRunWhere(web().scripts.back(), test::serviceDocumentCheck()),
            "GetPhonedvdid(\"0F0E0D0C-0B0A-0908-0706-050403020100\")")
      << web().scripts.back();

  for (const char* version : {"12", "1.0", "1.2.3"}) {
    app.t.bundle->version = version;
    tap("pwkcallback://getVersion");
    EXPECT_EQ(web().scripts.back(),
              std::string("document.getElementById('pellowick_version').innerHTML=") + version);
  }
}

TEST_F(Dispatch, AStoredIdCannotChangeWhatTheDeviceIdScriptDoes) {
  AppFixture other;
  other.t.keychain->items[{"com.pellowick.pellowick", "user"}] = "x\");alert(\"1";
  other.launchOnline();
  auto& w = AppFixture::web(other.page(0));
  w.mainDocument = other.page(0)->url();
  w.navigate("pwkcallback://getDeviceID", NavigationType::LinkClicked);
  EXPECT_EQ(test::scriptRunWhere(w.scripts.back(), test::serviceDocumentCheck()),
            "GetPhonedvdid(\"x\\\");alert(\\\"1\")");
}

TEST_F(Dispatch, RefreshCommandsReloadUrl) {
  for (const char* command : {"pwkcallback://refresh", "pwkcallback://refresherrorpage"}) {
    web().mainDocument = page->url();
    const auto before = loads();
    tap(command);
    ASSERT_EQ(loads(), before + 1) << command;
    EXPECT_EQ(web().loads.back().url, page->url());
    EXPECT_EQ(web().loads.back().kind, TestWebView::Load::Request);
  }
}

TEST_F(Dispatch, CopyLinkPutsDecodedTextOnTheClipboardThenAlerts) {
  tap("pwkcallback://copyLink?text=%E4%BD%A0+a%20b");
  EXPECT_EQ(app.t.pasteboard->value, "\u4F60+a b");
  ASSERT_EQ(app.t.alerts->plain.size(), 1u);
  EXPECT_EQ(app.t.alerts->plain[0].title, "");
  EXPECT_EQ(app.t.alerts->plain[0].message, "文字已复制到剪切板！");
  EXPECT_EQ(app.t.alerts->plain[0].button, "确定");
}

TEST_F(Dispatch, TextRowsDoNothingWithoutAUsableParameter) {
  for (const char* url :
       {"pwkcallback://copyLink", "pwkcallback://copyLink?text=%zz", "pwkcallback://copyLink?Text=a",
        "pwkcallback://sendMessage?text=%C3", "pwkcallback://sendMessage"}) {
    tap(url);
  }
  EXPECT_EQ(app.t.pasteboard->value, "");
  EXPECT_TRUE(app.t.alerts->plain.empty());
  EXPECT_TRUE(app.t.messageComposer->presentedBodies.empty());
}

TEST_F(Dispatch, UnknownAndNotYetRoutedCommandsDoNothing) {
  const auto loadsBefore = loads();
  const auto logBefore = app.t.log->lines.size();
  for (const char* url : {"pwkcallback://checkUpdate", "pwkcallback://ShowOfferWall?union=youmi",
                          "pwkcallback://nosuchcommand?a=1", "pwkcallback://REFRESH", "pwkcallback://"}) {
    tap(url);
  }
  EXPECT_EQ(loads(), loadsBefore);
  EXPECT_TRUE(web().scripts.empty());
  EXPECT_EQ(app.t.log->lines.size(), logBefore);
  EXPECT_TRUE(app.t.alerts->plain.empty());
  EXPECT_EQ(app.t.urlLoader->requests.size(), 1u) << "only the activation's update fetch";
}

TEST_F(Dispatch, SendMessageOpensTheComposerWithTheDecodedBody) {
  tap("pwkcallback://sendMessage?text=%E4%BD%A0%E5%A5%BD%20hi");
  ASSERT_EQ(app.t.messageComposer->presentedBodies.size(), 1u);
  EXPECT_EQ(app.t.messageComposer->presentedBodies[0], "你好 hi");

  // Results: 0 cancelled, 1 sent, 2 failed. Only a failure alerts, and before
  // the composer goes; every result dismisses.
  std::vector<std::size_t> alertsWhenDismissed;
  app.t.messageComposer->onDismiss = [&] { alertsWhenDismissed.push_back(app.t.alerts->plain.size()); };
  for (int result : {0, 1, 2}) {
    app.t.messageComposer->finish(result);
  }
  EXPECT_EQ(app.t.messageComposer->dismissals, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(alertsWhenDismissed, (std::vector<std::size_t>{0, 0, 1}));
  ASSERT_EQ(app.t.alerts->plain.size(), 1u);
  EXPECT_EQ(app.t.alerts->plain[0].title, "友情提示");
  EXPECT_EQ(app.t.alerts->plain[0].message, "短信发送失败");
  EXPECT_EQ(app.t.alerts->plain[0].button, "知道啦");
}

TEST_F(Dispatch, SendMessageOnADeviceThatCannotText) {
  app.t.messageComposer->canSend = false;
  tap("pwkcallback://sendMessage?text=hi");
  EXPECT_TRUE(app.t.messageComposer->presentedBodies.empty());
  ASSERT_EQ(app.t.alerts->plain.size(), 1u);
  EXPECT_EQ(app.t.alerts->plain[0].title, "友情提示");
  EXPECT_EQ(app.t.alerts->plain[0].message, "您的设备不支持发送短信");
  EXPECT_EQ(app.t.alerts->plain[0].button, "知道啦");
}

}  // namespace
}  // namespace pwk
