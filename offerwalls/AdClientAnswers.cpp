// What the page answers the ad clients: ids they ask for, the bar after a wall
// has closed, and a few log lines. Points and loading reports are accepted and
// left alone: the app never counts points.
#include "app/Process.h"
#include "config/Config.h"
#include "platform/NavigationController.h"
#include "web/PWKWebViewController.h"

namespace pwk {

void PWKWebViewController::showNavigationBarAfterWall() { setNavigationBarHiddenOnTop(false, false); }

void PWKWebViewController::domobOfferWallDidStartLoad() {}
void PWKWebViewController::domobOfferWallDidFinishLoad() {}
void PWKWebViewController::domobOfferWallDidFailLoad(const std::string&) {}

void PWKWebViewController::offerWallDidClose() {
  // Either wall closing drops both, so the next show of either prepares anew.
  if (vcDuomob_) vcDuomob_->setDelegate({});
  vcDuomob_.reset();
  vcBaiduAdWall_.reset();
  showNavigationBarAfterWall();
}

void PWKWebViewController::yijifenWallDidClose() {
  vcYijifen_.reset();
  showNavigationBarAfterWall();
}

void PWKWebViewController::yijifenInterstitialDidShow(bool) {}
void PWKWebViewController::yijifenInterstitialDidClose() {}

void PWKWebViewController::dianruDidSpendScore(bool) {}
void PWKWebViewController::dianruDidReceiveScore(int) {}
void PWKWebViewController::dianruDidClose() { showNavigationBarAfterWall(); }
std::string PWKWebViewController::dianruApplicationKey() { return config::dianruAppKey(); }
// The latest request's user id, of whichever page and network.
OptionalText PWKWebViewController::dianruUserId() { return Process::current().gOfferWallUserId; }

void PWKWebViewController::miidiDidReceiveToggle(bool) {}
void PWKWebViewController::miidiDidFailToggle(const std::string&) {}
void PWKWebViewController::miidiOfferWallDidDismiss() { showNavigationBarAfterWall(); }

std::string PWKWebViewController::baiduPublisherId() { return "debug"; }
std::string PWKWebViewController::baiduAppSpec() { return "debug"; }

std::shared_ptr<ViewController> PWKWebViewController::limeiPresentingViewController() { return self(); }

std::string PWKWebViewController::winadsDeveloperId() { return config::winadsDeveloperId(); }

void PWKWebViewController::adwoLoginHandler() {
  const int code = platform().offerWalls.adwo->lastErrorCode();
  platform().log->write(code == 0 ? std::string("Login successfully!")
                                  : "Login failed, because " + std::to_string(code));
}
void PWKWebViewController::adwoDismissalHandler() { platform().log->write("I know, the wall is dismissed!"); }
void PWKWebViewController::adwoPointsConsumedHandler() {}
void PWKWebViewController::adwoPointsRefreshedHandler() {}
void PWKWebViewController::adwoSummaryHandler() {}

void PWKWebViewController::punchboxQueryResult(int, const std::string&) {
  platform().log->write("pb successfully!");
}
void PWKWebViewController::punchboxWallDidDismiss() { showNavigationBarAfterWall(); }
void PWKWebViewController::punchboxWallWillDismiss() { showNavigationBarAfterWall(); }
void PWKWebViewController::punchboxWallDidLoad() { platform().log->write("pb successfully!"); }

void PWKWebViewController::onDianJobOffwallWillClose() {
  platform().notifications->removeObserver(static_cast<const void*>(this));
  setNavigationBar();
}

}  // namespace pwk
