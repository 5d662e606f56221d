#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/Config.h"
#include "platform/NavigationController.h"
#include "tests/support/AppFixture.h"

namespace pwk::test {

// A launched, online app whose pages tap offer-wall and interstitial links,
// with the stand-in clients' record at hand.
struct WallFixture : testing::Test {
  AppFixture app;
  std::shared_ptr<PWKWebViewController> root;

  void SetUp() override {
    app.launchOnline();
    root = app.page(0);
    app.t.log->lines.clear();  // the launch's own lines
  }

  StandInOfferWalls& walls() { return app.t.walls; }
  std::vector<std::string>& calls() { return walls().record->calls; }
  std::vector<std::string> callsSince(std::size_t from) {
    return {calls().begin() + static_cast<std::ptrdiff_t>(from), calls().end()};
  }
  NavigationController& nav() { return *app.delegate->mainNavigation(); }
  TestNavigationHost& host() { return app.t.ui->host; }

  // The service's page in `page` taps a bridge link.
  void tap(const std::shared_ptr<PWKWebViewController>& page, const std::string& url) {
    auto& web = AppFixture::web(page);
    web.mainDocument = config::serviceOrigin() + "/home/";
    EXPECT_FALSE(web.navigate(url, NavigationType::LinkClicked)) << url;
    app.t.loop->runUntilIdle();
  }
  void tap(const std::string& url) { tap(root, url); }

  // A page of the service pushed above the root, on screen.
  std::shared_ptr<PWKWebViewController> pushPage() {
    EXPECT_TRUE(std::dynamic_pointer_cast<PWKWebViewController>(nav().topViewController()))
        << "a page on top";
    AppFixture::web(app.top()).navigate(config::serviceOrigin() + "/next", NavigationType::LinkClicked);
    app.t.loop->runUntilIdle();
    return app.top();
  }

  // The stand-in that runs the wall of a network key.
  std::shared_ptr<StandInWall> standIn(const std::string& key) {
    auto& w = walls();
    auto& f = *w.factory;
    auto last = [](const auto& made) -> std::shared_ptr<StandInWall> {
      return made.empty() ? nullptr : made.back().lock();
    };
    if (key == "duomob") return last(f.domobWalls);
    if (key == "youmi") return w.youmi;
    if (key == "dianru") return w.dianru;
    if (key == "waps") return w.waps;
    if (key == "yijifen") return last(f.yijifenWalls);
    if (key == "miidi") return w.miidi;
    if (key == "limei") return last(f.limeiAdViews);
    if (key == "guomob") return last(f.guomobWalls);
    if (key == "baidu") return last(f.baiduWalls);
    if (key == "winads") return last(f.winadsWalls);
    if (key == "adwo") return w.adwo;
    if (key == "cocounion") return w.punchbox;
    if (key == "dianle") return w.dianjoy;
    return nullptr;
  }

  // Whether the network's wall is on screen over `page`.
  bool wallShown(const std::string& key, const std::shared_ptr<PWKWebViewController>& page) {
    auto wall = standIn(key);
    if (!wall) return false;
    if (auto screen = std::dynamic_pointer_cast<ViewController>(wall)) {
      // The Yijifen and Winads walls are screens that the page presents itself.
      return page->presentedViewController() == screen;
    }
    return wall->onScreen();
  }

  // The user id a shown wall names.
  std::string shownUserId(const std::string& key) {
    auto wall = standIn(key);
    if (!wall || !wall->screen()) return "(no screen)";
    for (const auto& line : wall->screen()->content().lines) {
      if (line.rfind("User id: ", 0) == 0) return line.substr(9);
    }
    return "(no user id)";
  }

  // The Limei ad that a request started arrives.
  void letAdsArrive() { app.t.loop->advance(*walls().record->limeiReadyAfter); }
};

}  // namespace pwk::test
