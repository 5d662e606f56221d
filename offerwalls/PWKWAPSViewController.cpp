#include "offerwalls/PWKWAPSViewController.h"

#include "app/Process.h"
#include "offerwalls/OfferWallRequest.h"
#include "platform/NavigationController.h"

namespace pwk {

std::shared_ptr<PWKWAPSViewController> PWKWAPSViewController::create() {
  struct Made : PWKWAPSViewController {};
  std::shared_ptr<PWKWAPSViewController> screen = std::make_shared<Made>();
  screen->init();
  return screen;
}

void PWKWAPSViewController::init() {
  // Held weakly by the centre: a screen dropped before its wall ever closed
  // hears nothing more.
  std::weak_ptr<PWKWAPSViewController> weak =
      std::static_pointer_cast<PWKWAPSViewController>(shared_from_this());
  platform().notifications->addObserver(std::weak_ptr<const void>(weak.lock()), kWapsOfferWallClosedNotice,
                                        [weak](const Notification& notice) {
                                          if (auto screen = weak.lock()) screen->onOfferClosed(notice);
                                        });
}

void PWKWAPSViewController::loadView() {
  setView(platform().ui->makeView(platform().device->applicationFrame()));
}

void PWKWAPSViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  platform().offerWalls.waps->showOffers(*this);
}

void PWKWAPSViewController::onOfferClosed(const Notification&) {
  // Keeps this screen alive until the pop below has finished with it.
  auto keep = shared_from_this();
  platform().notifications->removeObserver(static_cast<const void*>(this));
  auto nav = navigationController();
  // Only the screen on top is popped by a pop: one under another has nothing of its own to pop.
  if (!nav || nav->topViewController() != keep) return;
  if (hostScreenUncoversPage(*this)) nav->setNavigationBarHidden(false, false);
  nav->popViewControllerAnimated(true);
}

}  // namespace pwk
