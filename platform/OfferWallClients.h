#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/View.h"
#include "platform/ViewController.h"

// The outside offer-wall and interstitial clients, shaped by what the app asks of
// them. Every client holds its listener weakly: a released page hears nothing.
// A user id is absent when the page's request carried none.
namespace pwk {

using OptionalText = std::optional<std::string>;

// Notices that two clients post on the default notification centre.
inline constexpr const char* kWapsOfferWallClosedNotice = "WapsOfferWallClosed";
inline constexpr const char* kDianJoyOfferWallWillCloseNotice = "DianJoyOfferWallWillClose";

// ---- Domob: a wall controller per page ----
class DomobOfferWallDelegate {
 public:
  virtual ~DomobOfferWallDelegate() = default;
  virtual void domobOfferWallDidStartLoad() = 0;
  virtual void domobOfferWallDidFinishLoad() = 0;
  virtual void domobOfferWallDidFailLoad(const std::string& error) = 0;
  // The Baidu wall's delegate declares the same report: one answer serves both.
  virtual void offerWallDidClose() = 0;
};

class DomobOfferWall {
 public:
  virtual ~DomobOfferWall() = default;
  // Empty: no listener.
  virtual void setDelegate(std::weak_ptr<DomobOfferWallDelegate> delegate) = 0;
  virtual void presentOfferWall(ViewController& from) = 0;
};

// ---- YouMi: process-wide ----
class YouMiClient {
 public:
  virtual ~YouMiClient() = default;
  virtual void setUserID(const OptionalText& userId) = 0;
  virtual void setOpensOffersInAppStore(bool inApp) = 0;
  virtual void launch(const std::string& appId, const std::string& appSecret) = 0;
  virtual void enableOfferWall() = 0;
  virtual bool showOffers(bool rewarded, std::function<void()> didShow, std::function<void()> didDismiss) = 0;
};

// ---- DianRu: process-wide ----
class DianRuDelegate {
 public:
  virtual ~DianRuDelegate() = default;
  virtual void dianruDidSpendScore(bool success) = 0;
  virtual void dianruDidReceiveScore(int score) = 0;
  virtual void dianruDidClose() = 0;
  virtual std::string dianruApplicationKey() = 0;
  virtual OptionalText dianruUserId() = 0;
};

class DianRuClient {
 public:
  virtual ~DianRuClient() = default;
  virtual void initializeWithDelegate(std::weak_ptr<DianRuDelegate> delegate) = 0;
  virtual void showOfferWall(ViewController& from) = 0;
};

// ---- Waps: process-wide; posts kWapsOfferWallClosedNotice ----
class WapsClient {
 public:
  virtual ~WapsClient() = default;
  virtual bool connect(const std::string& appId, const std::string& channel, const OptionalText& userId) = 0;
  virtual void showOffers(ViewController& from) = 0;
};

// ---- Yijifen: process-wide user-message settings, a wall controller per page,
// and the interstitial ----
class YijifenSettings {
 public:
  virtual ~YijifenSettings() = default;
  virtual void setAppId(const std::string& appId) = 0;
  virtual void setDeveloperId(const OptionalText& developerId) = 0;
  virtual void setAppKey(const std::string& appKey) = 0;
  virtual void setChannel(const std::string& channel) = 0;
  virtual void setCooperationInfo(const OptionalText& info) = 0;
};

class YijifenWallDelegate {
 public:
  virtual ~YijifenWallDelegate() = default;
  virtual void yijifenWallDidClose() = 0;
};

// A screen of its own that the page presents.
class YijifenWall : public ViewController {
 public:
  virtual void setDelegate(std::weak_ptr<YijifenWallDelegate> delegate) = 0;
};

class YijifenInterstitialDelegate {
 public:
  virtual ~YijifenInterstitialDelegate() = default;
  virtual void yijifenInterstitialDidShow(bool success) = 0;
  virtual void yijifenInterstitialDidClose() = 0;
};

class YijifenInterstitial {
 public:
  virtual ~YijifenInterstitial() = default;
  virtual void setRootViewController(std::shared_ptr<ViewController> over) = 0;
  virtual void show() = 0;
};

// ---- Miidi: process-wide ----
class MiidiDelegate {
 public:
  virtual ~MiidiDelegate() = default;
  virtual void miidiDidReceiveToggle(bool on) = 0;
  virtual void miidiDidFailToggle(const std::string& error) = 0;
  virtual void miidiOfferWallDidDismiss() = 0;
};

class MiidiClient {
 public:
  virtual ~MiidiClient() = default;
  virtual void setPublisher(const std::string& publisherId, const std::string& appSecret) = 0;
  virtual void setUserParam(const OptionalText& userId) = 0;
  virtual bool showAppOffers(ViewController& from, std::weak_ptr<MiidiDelegate> delegate) = 0;
};

// ---- Limei: an ad view, as a wall (in its host screen) or as an interstitial ----
class LimeiAdView;

class LimeiAdViewDelegate {
 public:
  virtual ~LimeiAdViewDelegate() = default;
  virtual void limeiAdViewDidReceiveAd(LimeiAdView&) {}
  virtual void limeiAdViewDidDismiss(LimeiAdView&) {}
  // The screen the ad view presents its own screens from.
  virtual std::shared_ptr<ViewController> limeiPresentingViewController() = 0;
};

class LimeiAdView {
 public:
  virtual ~LimeiAdView() = default;
  virtual void setDelegate(std::weak_ptr<LimeiAdViewDelegate> delegate) = 0;
  virtual void setUserAttribute(const std::string& key, const std::string& value) = 0;
  virtual void startRequest() = 0;
  virtual bool isAdReady() const = 0;
  // What the ad view draws; its frame is the client's own.
  virtual std::shared_ptr<View> view() = 0;
  virtual void displayContent() = 0;
};

// ---- GuoMob: a wall controller per page that presents itself ----
class GuoMobWallDelegate {
 public:
  virtual ~GuoMobWallDelegate() = default;
  // Loading reports the page does not answer.
  virtual void guomobWallDidLoad() {}
  virtual void guomobWallDidClose() {}
};

class GuoMobWall {
 public:
  virtual ~GuoMobWall() = default;
  virtual void setDelegate(std::weak_ptr<GuoMobWallDelegate> delegate) = 0;
  virtual void setOtherId(const OptionalText& userId) = 0;
  virtual void setUpdateTime(double seconds) = 0;
  virtual void setStatusBarHidden(bool hidden) = 0;
  virtual void show(bool followsDeviceRotation, bool landscape) = 0;
};

// ---- Baidu: a wall object per page ----
class BaiduWallDelegate {
 public:
  virtual ~BaiduWallDelegate() = default;
  virtual std::string baiduPublisherId() = 0;
  virtual std::string baiduAppSpec() = 0;
  virtual void offerWallDidClose() = 0;
};

class BaiduWall {
 public:
  virtual ~BaiduWall() = default;
  virtual void setDelegate(std::weak_ptr<BaiduWallDelegate> delegate) = 0;
  virtual void showOffers() = 0;
};

// ---- Winads: a wall controller per page, presented by the page ----
class WinadsDelegate {
 public:
  virtual ~WinadsDelegate() = default;
  virtual std::string winadsDeveloperId() = 0;
};

class WinadsWall : public ViewController {
 public:
  virtual void initWithViewController(std::weak_ptr<WinadsDelegate> delegate) = 0;
  virtual void setUserId(const OptionalText& userId) = 0;
};

// ---- Adwo: process-wide, event handlers by code on a target ----
class AdwoEventTarget {
 public:
  virtual ~AdwoEventTarget() = default;
  virtual void adwoLoginHandler() = 0;
  virtual void adwoDismissalHandler() = 0;
  virtual void adwoPointsConsumedHandler() = 0;
  virtual void adwoPointsRefreshedHandler() = 0;
  virtual void adwoSummaryHandler() = 0;
};

class AdwoClient {
 public:
  using Handler = void (AdwoEventTarget::*)();
  static constexpr int kEventLogin = 1;
  static constexpr int kEventDismissed = 2;
  static constexpr int kEventPointsRefreshed = 4;
  static constexpr int kEventPointsConsumed = 8;
  static constexpr int kEventSummary = 16;

  virtual ~AdwoClient() = default;
  virtual bool registerEvent(int code, std::weak_ptr<AdwoEventTarget> target, Handler handler) = 0;
  virtual bool setKeywords(const std::vector<std::string>& keywords) = 0;
  virtual bool showOfferWall(const std::string& publishId, ViewController& from) = 0;
  virtual int lastErrorCode() = 0;
};

// ---- PunchBox: process-wide session and shared offer wall ----
class PunchBoxDelegate {
 public:
  virtual ~PunchBoxDelegate() = default;
  virtual void punchboxQueryResult(int coins, const std::string& error) = 0;
  virtual void punchboxWallDidDismiss() = 0;
  virtual void punchboxWallWillDismiss() = 0;
  virtual void punchboxWallDidLoad() = 0;
};

struct PunchBoxRequest {
  int orientationSupport = 0;
  std::string placementId;
};

class PunchBoxClient {
 public:
  virtual ~PunchBoxClient() = default;
  virtual void startSession(const std::string& publisherId) = 0;
  virtual void loadOfferWall(const PunchBoxRequest& request) = 0;
  virtual void setUserInfo(const OptionalText& userId) = 0;
  virtual void setDelegate(std::weak_ptr<PunchBoxDelegate> delegate) = 0;
  virtual void queryRewardCoin() = 0;
  virtual bool showOfferWall(View& on, float scale) = 0;
};

// ---- DianJoy: process-wide; posts kDianJoyOfferWallWillCloseNotice ----
class DianJoyDelegate {
 public:
  virtual ~DianJoyDelegate() = default;
  // Points reports the page does not answer.
  virtual void dianjoyDidReceivePoints(int) {}
};

class DianJoyClient {
 public:
  virtual ~DianJoyClient() = default;
  virtual void requestSession(const std::string& appId, const OptionalText& userId) = 0;
  virtual void setDelegate(std::weak_ptr<DianJoyDelegate> delegate) = 0;
  virtual void showOfferWall(ViewController& from) = 0;
};

// Makes the per-page objects of the clients.
class OfferWallFactory {
 public:
  virtual ~OfferWallFactory() = default;
  virtual std::shared_ptr<DomobOfferWall> makeDomobOfferWall(const std::string& publisherId,
                                                             const OptionalText& userId) = 0;
  virtual std::shared_ptr<YijifenWall> makeYijifenWall() = 0;
  virtual std::shared_ptr<YijifenInterstitial> makeYijifenInterstitial(
      Rect frame, Rect pictureFrame, const std::string& orientation,
      std::weak_ptr<YijifenInterstitialDelegate> delegate) = 0;
  virtual std::shared_ptr<LimeiAdView> makeLimeiAdView(const std::string& unitId) = 0;
  virtual std::shared_ptr<GuoMobWall> makeGuoMobWall(const std::string& wallId) = 0;
  virtual std::shared_ptr<BaiduWall> makeBaiduWall() = 0;
  virtual std::shared_ptr<WinadsWall> makeWinadsWall() = 0;
};

// The process-wide clients and the factory, as one Platform field.
struct OfferWallClients {
  std::shared_ptr<OfferWallFactory> factory;
  std::shared_ptr<YouMiClient> youmi;
  std::shared_ptr<DianRuClient> dianru;
  std::shared_ptr<WapsClient> waps;
  std::shared_ptr<YijifenSettings> yijifenSettings;
  std::shared_ptr<MiidiClient> miidi;
  std::shared_ptr<AdwoClient> adwo;
  std::shared_ptr<PunchBoxClient> punchbox;
  std::shared_ptr<DianJoyClient> dianjoy;
};

}  // namespace pwk
