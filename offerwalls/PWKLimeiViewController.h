#pragma once

#include <memory>

#include "platform/OfferWallClients.h"
#include "platform/ViewController.h"

namespace pwk {

// The screen the Limei wall runs in: it owns the wall's ad view, whose request
// starts when the screen is made, and leaves when the ad view is dismissed.
class PWKLimeiViewController : public ViewController, public LimeiAdViewDelegate {
 public:
  // Made with its ad view asking for the wall at once (init).
  static std::shared_ptr<PWKLimeiViewController> create();

  void loadView() override;

  // The ad view's reports.
  void limeiAdViewDidReceiveAd(LimeiAdView& adView) override;
  std::shared_ptr<ViewController> limeiPresentingViewController() override;
  void limeiAdViewDidDismiss(LimeiAdView& adView) override;

  const std::shared_ptr<LimeiAdView>& adView_AdWall() const { return adView_AdWall_; }
  void setAdView_AdWall(std::shared_ptr<LimeiAdView> adView) { adView_AdWall_ = std::move(adView); }

 protected:
  PWKLimeiViewController() = default;

 private:
  void init();
  std::shared_ptr<LimeiAdView> adView_AdWall_;
};

}  // namespace pwk
