// The page's show of each network's offer wall.
#include "app/Process.h"
#include "config/Config.h"
#include "offerwalls/OfferWallRequest.h"
#include "offerwalls/PWKLimeiViewController.h"
#include "offerwalls/PWKWAPSViewController.h"
#include "platform/NavigationController.h"
#include "web/PWKWebViewController.h"

namespace pwk {

void PWKWebViewController::showOfferWall(const BridgeParams& params) {
  const auto network = beginOfferWallRequest(params);
  if (!network) return;

  // Adwo and PunchBox are never sent to loadOfferWall from here. Every other network is prepared
  // first when its member or flag is unset.
  bool prepared = true;
  switch (*network) {
    case OfferWallNetwork::Domob:
      prepared = vcDuomob_ != nullptr;
      break;
    case OfferWallNetwork::YouMi:
      prepared = youmiLoaded_;
      break;
    case OfferWallNetwork::DianRu:
      prepared = dianruLoaded_;
      break;
    case OfferWallNetwork::Waps:
      prepared = vcWaps_ != nullptr;
      break;
    case OfferWallNetwork::Yijifen:
      prepared = vcYijifen_ != nullptr;
      break;
    case OfferWallNetwork::Miidi:
      prepared = miidiLoaded_;
      break;
    case OfferWallNetwork::Limei:
      prepared = vcLimei_ != nullptr;
      break;
    case OfferWallNetwork::GuoMob:
      prepared = vcGuomo_ != nullptr;
      break;
    case OfferWallNetwork::Baidu:
      prepared = vcBaiduAdWall_ != nullptr;
      break;
    case OfferWallNetwork::Winads:
      prepared = vcWinads_ != nullptr;
      break;
    case OfferWallNetwork::DianJoy:
      prepared = dianjoyLoaded_;
      break;
    // Shown straight away: whatever an earlier request of any page gave them.
    case OfferWallNetwork::Adwo:
    case OfferWallNetwork::PunchBox:
      break;
  }
  // loadOfferWall reads the same params again, so it finds the same network and user id.
  if (!prepared) loadOfferWall(params);

  auto& clients = platform().offerWalls;
  const auto me = self();
  // Without a navigation controller the Waps and Limei screens are not pushed, and nothing is
  // shown for them.
  const auto nav = navigationController();
  switch (*network) {
    case OfferWallNetwork::Domob:
      // Each shown wall is guarded by its member, since a failed preparation just above can leave
      // it empty.
      if (vcDuomob_) vcDuomob_->presentOfferWall(*this);
      break;
    case OfferWallNetwork::YouMi:
      // The dismissal keeps the page alive for as long as the client holds it.
      clients.youmi->showOffers(
          true, [] { platform().log->write("有米积分墙已显示"); },
          [me] {
            platform().log->write("有米积分墙已退出");
            // Closing the wall gives the bar back, as the other networks' close callbacks do.
            me->showNavigationBarAfterWall();
          });
      break;
    case OfferWallNetwork::DianRu:
      clients.dianru->showOfferWall(*this);
      break;
    case OfferWallNetwork::Waps:
      if (nav && vcWaps_) nav->pushViewController(vcWaps_, true);
      break;
    case OfferWallNetwork::Yijifen:
      // Yijifen is presented modally over the page. Its close callback, yijifenWallDidClose, drops
      // the wall so the next show prepares a new one.
      if (vcYijifen_) presentViewController(vcYijifen_, true, nullptr);
      break;
    case OfferWallNetwork::Miidi:
      clients.miidi->showAppOffers(*this, std::weak_ptr<MiidiDelegate>(me));
      break;
    case OfferWallNetwork::Limei:
      if (nav && vcLimei_) nav->pushViewController(vcLimei_, true);
      break;
    case OfferWallNetwork::GuoMob:
      if (vcGuomo_) vcGuomo_->show(true, false);
      break;
    case OfferWallNetwork::Baidu:
      // offerWallDidClose drops this wall together with Domob's, so after either closes, both are
      // prepared again on their next show.
      if (vcBaiduAdWall_) vcBaiduAdWall_->showOffers();
      break;
    case OfferWallNetwork::Winads:
      if (vcWinads_) presentModalViewController(vcWinads_, true);
      break;
    case OfferWallNetwork::Adwo:
      clients.adwo->showOfferWall(config::adwoPublishId(), *this);
      break;
    case OfferWallNetwork::PunchBox:
      // The wall is shown over the page's own view; a false return is only logged.
      if (!clients.punchbox->showOfferWall(*view(), 1.0f)) platform().log->write("打开积分墙失败");
      break;
    case OfferWallNetwork::DianJoy: {
      // The delegate is set first, then the wall is shown, then the close observer is added.
      clients.dianjoy->setDelegate(std::weak_ptr<DianJoyDelegate>(me));
      clients.dianjoy->showOfferWall(*this);
      // Held weakly: a page closed before the notice hears nothing.
      const std::weak_ptr<PWKWebViewController> weak = me;
      // The observer is keyed by the page. onDianJobOffwallWillClose removes the page's observers
      // and restores the bar.
      platform().notifications->addObserver(std::weak_ptr<const void>(me), kDianJoyOfferWallWillCloseNotice,
                                            [weak](const Notification&) {
                                              if (auto page = weak.lock()) page->onDianJobOffwallWillClose();
                                            });
      break;
    }
  }
}

}  // namespace pwk
