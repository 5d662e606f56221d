// The page's preparation of each network's offer wall.
#include "app/Process.h"
#include "config/Config.h"
#include "offerwalls/OfferWallRequest.h"
#include "offerwalls/PWKLimeiViewController.h"
#include "offerwalls/PWKWAPSViewController.h"
#include "web/PWKWebViewController.h"

namespace pwk {

void PWKWebViewController::loadOfferWall(const BridgeParams& params) {
  // beginOfferWallRequest also replaces the process user id, so even a request for no known
  // network changes what later callbacks such as dianruUserId report.
  const auto network = beginOfferWallRequest(params);
  if (!network) return;
  const OptionalText userId = Process::current().gOfferWallUserId;
  auto& clients = platform().offerWalls;
  auto& factory = *clients.factory;
  const auto me = self();

  // Each case either keeps a made wall on the page or configures a process-wide client and sets a
  // flag. showOfferWall reads exactly those members and flags to decide whether to come here
  // first. A factory that returns nothing leaves the member empty, so the next show tries to
  // prepare again.
  switch (*network) {
    case OfferWallNetwork::Domob:
      vcDuomob_ = factory.makeDomobOfferWall(config::domobPublisherId(), userId);
      // Delegates are given the page weakly, so a wall never keeps the page alive.
      if (vcDuomob_) vcDuomob_->setDelegate(std::weak_ptr<DomobOfferWallDelegate>(me));
      break;
    case OfferWallNetwork::YouMi: {
      auto& youmi = *clients.youmi;
      // The user id and store setting are given before launch, and the offer wall is enabled only
      // after it.
      youmi.setUserID(userId);
      youmi.setOpensOffersInAppStore(true);
      youmi.launch(config::youmiAppId(), config::youmiAppSecret());
      youmi.enableOfferWall();
      youmiLoaded_ = true;
      break;
    }
    case OfferWallNetwork::DianRu:
      clients.dianru->initializeWithDelegate(std::weak_ptr<DianRuDelegate>(me));
      dianruLoaded_ = true;
      break;
    case OfferWallNetwork::Waps:
      // The Waps screen is made after the client connects with the app id, channel and user id;
      // this screen is what showOfferWall pushes.
      clients.waps->connect(config::wapsAppId(), "appstore", userId);
      vcWaps_ = PWKWAPSViewController::create();
      break;
    case OfferWallNetwork::Yijifen:
      // This is the same settings step the interstitial uses, run again before each wall is made.
      applyYijifenSettings(userId);
      vcYijifen_ = factory.makeYijifenWall();
      if (vcYijifen_) vcYijifen_->setDelegate(std::weak_ptr<YijifenWallDelegate>(me));
      break;
    case OfferWallNetwork::Miidi:
      clients.miidi->setPublisher(config::miidiPublisherId(), config::miidiAppSecret());
      clients.miidi->setUserParam(userId);
      miidiLoaded_ = true;
      break;
    case OfferWallNetwork::Limei:
      vcLimei_ = PWKLimeiViewController::create();
      break;
    case OfferWallNetwork::GuoMob:
      vcGuomo_ = factory.makeGuoMobWall(config::guomobWallId());
      if (vcGuomo_) {
        vcGuomo_->setDelegate(std::weak_ptr<GuoMobWallDelegate>(me));
        vcGuomo_->setOtherId(userId);
        vcGuomo_->setUpdateTime(30.0);
        vcGuomo_->setStatusBarHidden(false);
      }
      break;
    case OfferWallNetwork::Baidu:
      vcBaiduAdWall_ = factory.makeBaiduWall();
      if (vcBaiduAdWall_) vcBaiduAdWall_->setDelegate(std::weak_ptr<BaiduWallDelegate>(me));
      break;
    case OfferWallNetwork::Winads:
      vcWinads_ = factory.makeWinadsWall();
      if (vcWinads_) {
        vcWinads_->initWithViewController(std::weak_ptr<WinadsDelegate>(me));
        vcWinads_->setUserId(userId);
      }
      break;
    case OfferWallNetwork::Adwo: {
      // The client keeps the page as the target of its handlers without owning it.
      auto& adwo = *clients.adwo;
      const std::weak_ptr<AdwoEventTarget> target = me;
      adwo.registerEvent(AdwoClient::kEventLogin, target, &AdwoEventTarget::adwoLoginHandler);
      adwo.registerEvent(AdwoClient::kEventDismissed, target, &AdwoEventTarget::adwoDismissalHandler);
      adwo.registerEvent(AdwoClient::kEventPointsConsumed, target,
                         &AdwoEventTarget::adwoPointsConsumedHandler);
      adwo.registerEvent(AdwoClient::kEventPointsRefreshed, target,
                         &AdwoEventTarget::adwoPointsRefreshedHandler);
      adwo.registerEvent(AdwoClient::kEventSummary, target, &AdwoEventTarget::adwoSummaryHandler);
      // Without a user id the keyword list is sent empty rather than skipped.
      adwo.setKeywords(userId ? std::vector<std::string>{*userId} : std::vector<std::string>{});
      break;
    }
    case OfferWallNetwork::PunchBox: {
      auto& punchbox = *clients.punchbox;
      // The session opens before the wall is loaded, and user info and delegate follow the load.
      // The reward query's answer arrives at punchboxQueryResult, which only logs.
      punchbox.startSession(config::punchboxPublisherId());
      PunchBoxRequest request;
      request.orientationSupport = 1;
      request.placementId = config::punchboxPlacementId();
      punchbox.loadOfferWall(request);
      punchbox.setUserInfo(userId);
      punchbox.setDelegate(std::weak_ptr<PunchBoxDelegate>(me));
      punchbox.queryRewardCoin();
      break;
    }
    case OfferWallNetwork::DianJoy:
      // Only the session request happens here; the DianJoy delegate is set at show time.
      clients.dianjoy->requestSession(config::dianjoyAppId(), userId);
      dianjoyLoaded_ = true;
      break;
  }
}

}  // namespace pwk
