/*
 * Drives the app's top level: launch sets up statistics, builds the window and a navigation stack
 * whose root web view loads the home URL, and registers the WeChat app id. Each activation starts
 * reachability listening and at most one update fetch; entering the background stops the
 * listening. The fetch runs on a background queue and hands its result to the main thread, where
 * fetchedUpdateInfo compares versions and may show an update alert. Both open-URL entries share
 * routeReturnURL.
 */
#include "app/FNRAppDelegate.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "app/Process.h"
#include "config/Config.h"
#include "user/PWKUser.h"
#include "user/PWKWeixinHandler.h"
#include "web/PWKReachabilityWatcher.h"
#include "web/PWKWebViewController.h"
#include "web/URL.h"

namespace pwk {

// With device id "abc" and promotion id "7" this gives the origin plus
// "/home/?yjid=abc&tuiguangid=7"; an absent or empty promotion id adds nothing.
std::string FNRAppDelegate::homeURL(const std::string& deviceId,
                                    const std::optional<std::string>& promotionId) {
  // Both ids go in as they stand: the service reads them unescaped.
  std::string url = config::serviceOrigin() + "/home/?yjid=" + deviceId;
  if (promotionId && !promotionId->empty()) url += "&tuiguangid=" + *promotionId;
  return url;
}

std::string FNRAppDelegate::updateManifestURL() { return config::serviceOrigin() + "/update/update.json"; }

bool FNRAppDelegate::applicationDidFinishLaunchingWithOptions() {
  auto& p = platform();
  auto user = PWKUser::sharedUser();
  // Runs before tuiguangID is read further down.
  user->initTuiguangID();

  auto& stats = *p.statistics;
  stats.setEnableExceptionLog(false);
  stats.setChannelId(config::statsChannel());
  stats.setLogStrategy(0);
  stats.setEnableDebugOn(false);
  stats.setLogSendWifiOnly(true);
  stats.setSessionResumeInterval(1);
  stats.startWithAppId(config::statsAppId());

  auto& host = p.ui->navigationHost();
  setWindow(std::make_shared<Window>(p.device->screenBounds(), host, p.main));
  window_->setBackgroundColor(Color::white());

  auto root = std::make_shared<PWKWebViewController>();
  // The device id is asked for only after the promotion id has been tested.
  const auto promotionId = user->tuiguangID();
  const bool withPromotion = promotionId && !promotionId->empty();
  // A missing UUID becomes an empty yjid value.
  root->setUrl(homeURL(user->getUUID().value_or(""), withPromotion ? promotionId : std::nullopt));

  // Stored first so the window can take mainNavigation_ as its root.
  setMainNavigation(std::make_shared<NavigationController>(root, host, p.main));
  window_->setRootViewController(mainNavigation_);
  window_->makeKeyAndVisible();
  mainNavigation_->navigationBar().setAppearanceTintColor(Color::red_());

  p.weixin->registerApp(config::weixinAppId());
  return true;
}

void FNRAppDelegate::applicationDidBecomeActive() {
  PWKReachabilityWatcher::sharedWatcher()->startListening();
  startUpdateFetch();
}

void FNRAppDelegate::applicationDidEnterBackground() {
  PWKReachabilityWatcher::sharedWatcher()->stopListening();
}

bool FNRAppDelegate::applicationOpenURLSourceApplicationAnnotation(const std::string& url,
                                                                   const std::string&) {
  // The source application is not used.
  return routeReturnURL(url);
}

bool FNRAppDelegate::applicationHandleOpenURL(const std::string& url) { return routeReturnURL(url); }

bool FNRAppDelegate::routeReturnURL(const std::string& url) {
  auto& p = platform();
  auto parsed = URL::parse(url);
  // A URL that does not parse gets an empty scheme.
  std::string scheme = parsed ? parsed->scheme : "";
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme == config::weixinAppId()) {
    // Without a WeChat client object this returns false, and the QQ handlers are not tried.
    return p.weixin && p.weixin->handleOpenURL(url, *PWKWeixinHandler::sharedHandler());
  }
  // The QQ message interface sees every non-WeChat URL and its result is ignored.
  if (p.qqMessages) p.qqMessages->handleOpenURL(url, *PWKUser::sharedUser());
  if (p.qqLogin && p.qqLogin->canHandleOpenURL(url)) return p.qqLogin->handleOpenURL(url);
  // A URL the QQ login client does not claim still reports handled.
  return true;
}

void FNRAppDelegate::startUpdateFetch() {
  if (updateFetchRunning_) return;
  updateFetchRunning_ = true;
  auto& p = platform();
  // The background task holds only a weak pointer, so it never keeps the delegate alive;
  // shared_from_this needs the delegate to be owned by a shared_ptr, as main makes it.
  std::weak_ptr<FNRAppDelegate> weak = shared_from_this();
  URLRequest request;
  request.url = updateManifestURL();
  request.timeout = kUpdateFetchTimeout;
  request.maxResponseBytes = kUpdateManifestMaxBytes;
  // The worker uses only captured copies of the loader and main queue, not platform().
  p.global->async([weak, request, loader = p.urlLoader, main = p.main] {
    auto result = loader->sendSynchronousRequest(request);
    // Waits for the main thread's decision, dialog included. The delegate is
    // held only there, so the app's objects are never released on this thread.
    main->sync([&] {
      auto self = weak.lock();
      if (!self) return;
      // Cleared even when the fetch failed, so the next activation can fetch again.
      self->updateFetchRunning_ = false;
      if (result.data) self->fetchedUpdateInfo(result.data);
    });
  });
}

void FNRAppDelegate::fetchedUpdateInfo(const std::optional<std::string>& data) {
  if (!data) return;
  // Parsed with exceptions off: malformed JSON yields a discarded value instead of throwing.
  const auto manifest = nlohmann::json::parse(*data, nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object()) return;

  // A missing key and a non-string value both read as absent.
  auto stringAt = [&manifest](const char* key) -> std::optional<std::string> {
    auto it = manifest.find(key);
    if (it == manifest.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  const auto version = stringAt("version");
  const auto minversion = stringAt("minversion");
  const auto url = stringAt("url");
  const auto title = stringAt("title");
  const auto text = stringAt("text");
  const auto button1 = stringAt("button1");
  const auto button2 = stringAt("button2");
  // minversion and the two button titles are optional; these four are required.
  if (!version || !url || !title || !text) return;

  auto& p = platform();
  const std::string appVersion = p.bundle->bundleVersion();
  // Versions order as plain strings: 1.10 comes before 1.9.
  if (!(*version > appVersion)) return;

  // Used when the manifest gives no button titles.
  const std::string acceptTitle = button1.value_or("立即升级");
  const std::string cancelTitle = button2.value_or("下次再说");
  // Without a usable minversion nobody is forced to upgrade.
  const bool forced = minversion && !(appVersion > *minversion);

  auto log = p.log;
  auto opener = p.urlOpener;
  auto alert = p.alerts->showUpdateAlert(*title, *text, cancelTitle, acceptTitle,
                                         [log, opener, upgradeURL = *url](bool cancelled) {
                                           if (cancelled) {
                                             log->write("用户取消升级");
                                           } else if (URL::parse(upgradeURL)) {
                                             opener->openURL(upgradeURL);
                                           }
                                         });
  // A null alert skips the hiding.
  if (forced && alert) alert->hideCancelButton();
}

}  // namespace pwk
