#pragma once

#include <memory>

#include "app/FNRAppDelegate.h"
#include "tests/support/TestPlatform.h"
#include "web/PWKReachabilityWatcher.h"
#include "web/PWKWebViewController.h"

namespace pwk::test {

// A fresh process on the test platform with the app's delegate, ready to launch.
struct AppFixture {
  FreshProcess p;
  TestPlatform& t = p.t;
  std::shared_ptr<FNRAppDelegate> delegate = std::make_shared<FNRAppDelegate>();

  AppFixture() { t.urlEntry->setDelegate(delegate); }

  void launch() { delegate->applicationDidFinishLaunchingWithOptions(); }
  void launchOnline() {
    launch();
    goOnline();
  }
  // The app becomes active and the internet monitor reports Wi-Fi.
  void goOnline() {
    delegate->applicationDidBecomeActive();
    t.reachability->latest(false)->change(ReachableViaWiFi);
    t.loop->runUntilIdle();
  }
  std::shared_ptr<PWKWebViewController> page(std::size_t i = 0) const {
    return std::static_pointer_cast<PWKWebViewController>(
        delegate->mainNavigation()->viewControllers().at(i));
  }
  std::shared_ptr<PWKWebViewController> top() const {
    return std::static_pointer_cast<PWKWebViewController>(delegate->mainNavigation()->topViewController());
  }
  static TestWebView& web(const std::shared_ptr<PWKWebViewController>& page) {
    return static_cast<TestWebView&>(*page->webView());
  }
};

}  // namespace pwk::test
