#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/Window.h"

namespace pwk {

// The top of the app: launch, activation, the update check and return URLs.
class FNRAppDelegate : public ApplicationDelegate, public std::enable_shared_from_this<FNRAppDelegate> {
 public:
  // The update fetch gives up after this long, and on a body larger than this.
  static constexpr double kUpdateFetchTimeout = 15;
  static constexpr std::size_t kUpdateManifestMaxBytes = 1 << 20;

  bool applicationDidFinishLaunchingWithOptions() override;
  void applicationWillResignActive() override {}
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override {}
  void applicationDidBecomeActive() override;
  void applicationWillTerminate() override {}
  bool applicationOpenURLSourceApplicationAnnotation(const std::string& url,
                                                     const std::string& sourceApplication) override;
  bool applicationHandleOpenURL(const std::string& url) override;

  // The update decision for a fetched manifest (absent when nothing was read).
  void fetchedUpdateInfo(const std::optional<std::string>& data);

  const std::shared_ptr<Window>& window() const { return window_; }
  void setWindow(std::shared_ptr<Window> window) { window_ = std::move(window); }
  const std::shared_ptr<NavigationController>& mainNavigation() const { return mainNavigation_; }
  void setMainNavigation(std::shared_ptr<NavigationController> nav) { mainNavigation_ = std::move(nav); }

  static std::string homeURL(const std::string& deviceId, const std::optional<std::string>& promotionId);
  static std::string updateManifestURL();

 private:
  void startUpdateFetch();
  // Both URL entries: a WeChat return URL to the WeChat client, any other to
  // the QQ message interface and then, if it claims it, the QQ login client.
  bool routeReturnURL(const std::string& url);

  std::shared_ptr<Window> window_;
  std::shared_ptr<NavigationController> mainNavigation_;
  // Main thread only. A fetch that hangs must not be joined by another at every
  // activation until the background workers are all taken.
  bool updateFetchRunning_ = false;
};

}  // namespace pwk
