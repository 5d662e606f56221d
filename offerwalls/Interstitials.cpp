// The page's interstitials: the one Yijifen interstitial of the process and the
// page's own Limei ad view.
#include "app/Process.h"
#include "config/Config.h"
#include "offerwalls/OfferWallRequest.h"
#include "platform/NavigationController.h"
#include "web/PWKWebViewController.h"

namespace pwk {

namespace {

// Gives the network name, or nothing without a "union" key. Nothing compares unequal to every name
// below, so such a request does nothing.
std::optional<std::string> unionOf(const BridgeParams& params) {
  auto it = params.find("union");
  if (it == params.end()) return std::nullopt;
  return it->second;
}

}  // namespace

void PWKWebViewController::preLoadInterstitial(const BridgeParams& params) {
  const auto network = unionOf(params);
  auto& process = Process::current();
  auto& factory = *platform().offerWalls.factory;
  // The Yijifen interstitial belongs to the process. It is made once and kept, so a later preload
  // from any page skips it while it exists.
  if (network == "yijifen" && !process.gYijifenInterstitial) {
    applyYijifenSettings(process.gOfferWallUserId);
    const auto orientation = platform().device->interfaceOrientation();
    const auto idiom = platform().device->userInterfaceIdiom();
    const auto geometry = yijifenInterstitialGeometry(idiom, orientation);
    // Any orientation outside the four named cases gives no geometry. The settings above are
    // applied all the same, and no interstitial is made.
    if (!geometry) return;
    const Rect frame = view()->frame();
    // The interstitial covers the whole view, measured from the origin rather than from the view's
    // own frame position.
    process.gYijifenInterstitial = factory.makeYijifenInterstitial(
        {0, 0, frame.width, frame.height}, geometry->pictureFrame, geometry->orientation,
        std::weak_ptr<YijifenInterstitialDelegate>(self()));
  } else if (network == "limei") {
    // Each Limei preload replaces the page's previous ad view with a new one and starts its
    // request.
    vcLimeiInterstitial_ = factory.makeLimeiAdView(config::limeiInterstitialUnitId());
    if (!vcLimeiInterstitial_) return;
    vcLimeiInterstitial_->setDelegate(std::weak_ptr<LimeiAdViewDelegate>(self()));
    vcLimeiInterstitial_->startRequest();
  }
}

void PWKWebViewController::showInterstitial(const BridgeParams& params) {
  const auto network = unionOf(params);
  if (network == "yijifen") {
    auto& process = Process::current();
    if (!process.gYijifenInterstitial) preLoadInterstitial(params);
    if (auto interstitial = process.gYijifenInterstitial) {
      interstitial->setRootViewController(navigationController());
      interstitial->show();
    }
  } else if (network == "limei") {
    if (!vcLimeiInterstitial_) preLoadInterstitial(params);
    // A Limei view whose ad is not ready is left in place, unshown, for the next call to test
    // again.
    if (vcLimeiInterstitial_ && vcLimeiInterstitial_->isAdReady()) {
      view()->addSubview(vcLimeiInterstitial_->view());
      vcLimeiInterstitial_->displayContent();
    }
  }
}

}  // namespace pwk
