#include "offerwalls/PWKLimeiViewController.h"

#include "app/Process.h"
#include "config/Config.h"
#include "offerwalls/OfferWallRequest.h"
#include "platform/NavigationController.h"

namespace pwk {

std::shared_ptr<PWKLimeiViewController> PWKLimeiViewController::create() {
  struct Made : PWKLimeiViewController {};
  std::shared_ptr<PWKLimeiViewController> screen = std::make_shared<Made>();
  screen->init();
  return screen;
}

void PWKLimeiViewController::init() {
  adView_AdWall_ = platform().offerWalls.factory->makeLimeiAdView(config::limeiWallUnitId());
  if (!adView_AdWall_) return;
  adView_AdWall_->setDelegate(std::static_pointer_cast<PWKLimeiViewController>(shared_from_this()));
  // Without a user id the attribute stays unset rather than naming nobody.
  if (const auto& userId = Process::current().gOfferWallUserId) {
    adView_AdWall_->setUserAttribute("accountname", *userId);
  }
  adView_AdWall_->startRequest();
}

void PWKLimeiViewController::loadView() {
  setView(platform().ui->makeView(platform().device->applicationFrame()));
}

void PWKLimeiViewController::limeiAdViewDidReceiveAd(LimeiAdView& adView) {
  view()->addSubview(adView.view());
  adView.displayContent();
}

std::shared_ptr<ViewController> PWKLimeiViewController::limeiPresentingViewController() {
  return shared_from_this();
}

void PWKLimeiViewController::limeiAdViewDidDismiss(LimeiAdView&) {
  auto keep = shared_from_this();
  auto nav = navigationController();
  // Only the screen on top is popped by a pop: one under another has nothing of its own to pop.
  if (!nav || nav->topViewController() != keep) return;
  const bool uncoversPage = hostScreenUncoversPage(*this);
  nav->popViewControllerAnimated(true);
  if (uncoversPage) nav->setNavigationBarHidden(false, false);
}

}  // namespace pwk
