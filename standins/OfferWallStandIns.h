#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/OfferWallClients.h"
#include "standins/StandInScreen.h"

// Stand-ins for the offer-wall and interstitial clients, which have no Linux
// versions. Each records every call it receives, in order and with its
// arguments, in one record shared by all of them; makes by itself the reports
// its client makes unasked, a moment after the call that causes them; and shows
// a stand-in screen (network, user id, sample offers, a close action on Escape)
// that, when closed, sends the network's close reports and leaves the screen the
// way that network's wall does. A test can make any of them report back.
namespace pwk {

struct Platform;

struct StandInWallRecord {
  // "client.call arg arg..."; per-page objects are numbered: "domob#1.init ...".
  std::vector<std::string> calls;
  // How long after its cause a client's own report comes.
  double moment = 0.3;
  // How long after its request a Limei ad view becomes ready; 0: at once,
  // nothing: never.
  std::optional<double> limeiReadyAfter = 1.0;
  // Whether calls and made objects are kept. Tests read them; the desktop app
  // has no reader, and there a record that only grows would cost memory on
  // every show for as long as the app runs.
  bool keep = true;

  void note(std::string call) {
    if (keep) calls.push_back(std::move(call));
  }
};

// What every stand-in wall shares: its record and the screen it shows.
class StandInWall {
 public:
  explicit StandInWall(std::shared_ptr<StandInWallRecord> record) : record_(std::move(record)) {}
  virtual ~StandInWall() = default;
  // The screen on show; nothing when the wall is not shown.
  const std::shared_ptr<StandInScreen>& screen() const { return screen_; }
  // As if the person closed the wall.
  void close() {
    if (screen_) screen_->trigger("close");
  }
  // Whether the screen is presented, a layer over the window, or laid over a
  // view now.
  bool onScreen() const;

 protected:
  std::shared_ptr<StandInScreen> makeScreen(const std::string& network, const OptionalText& userId,
                                            std::function<void()> onClose);
  void note(std::string call) { record_->note(std::move(call)); }
  double moment() const { return record_->moment; }
  // Where a wall's screen goes: presented from a controller, laid on a view
  // (at a frame, or filling it), or, with neither, over the whole window.
  struct Placement {
    ViewController* from = nullptr;
    View* on = nullptr;
    std::optional<Rect> frame;
    static Placement presentedFrom(ViewController& vc) { return {&vc, nullptr, std::nullopt}; }
    static Placement laidOn(View& view, std::optional<Rect> frame = std::nullopt) {
      return {nullptr, &view, frame};
    }
    static Placement overWindow() { return {nullptr, nullptr, std::nullopt}; }
  };
  // Shows the screen; closing it sends the close reports, then takes the
  // screen away the way it came.
  void showScreen(std::weak_ptr<StandInWall> self, const std::string& network, const OptionalText& userId,
                  Placement where, std::function<void(StandInWall&)> closeReports);
  // From now until its close, the wall stays alive, as a real client's wall
  // on screen does: the page that prepared it may drop or replace it
  // meanwhile, and the person must still be able to close it. A wall laid on
  // a view is held by that view, so that it goes with it (its page popped,
  // say), its screen too; any other is held by the process, so that one never
  // closed goes with the process.
  static void keepWhileShown(std::shared_ptr<StandInWall> self);
  // Lets go of that hold; what it returns keeps the wall until the close is over.
  std::shared_ptr<StandInWall> releaseShown();
  // Takes a screen off wherever it is: its own layer only, however it was
  // presented, or, when it was laid on a view, off that view.
  static void takeOff(ViewController& screen);

  std::shared_ptr<StandInWallRecord> record_;
  std::shared_ptr<StandInScreen> screen_;

 private:
  struct LaidHold;
  // The view that holds this wall while it lies there, and what it holds.
  std::weak_ptr<View> heldBy_;
  const void* laidHold_ = nullptr;
};

class DomobWallStandIn : public DomobOfferWall,
                         public StandInWall,
                         public std::enable_shared_from_this<DomobWallStandIn> {
 public:
  DomobWallStandIn(std::shared_ptr<StandInWallRecord> record, std::string name,
                   const std::string& publisherId, OptionalText userId);
  void setDelegate(std::weak_ptr<DomobOfferWallDelegate> delegate) override;
  void presentOfferWall(ViewController& from) override;

  void reportDidStartLoad();
  void reportDidFinishLoad();
  void reportDidFailLoad(const std::string& error);
  void reportClosed();

 private:
  std::string name_;
  OptionalText userId_;
  std::weak_ptr<DomobOfferWallDelegate> delegate_;
  bool loadReported_ = false;
};

class YouMiStandIn : public YouMiClient,
                     public StandInWall,
                     public std::enable_shared_from_this<YouMiStandIn> {
 public:
  using StandInWall::StandInWall;
  void setUserID(const OptionalText& userId) override;
  void setOpensOffersInAppStore(bool inApp) override;
  void launch(const std::string& appId, const std::string& appSecret) override;
  void enableOfferWall() override;
  bool showOffers(bool rewarded, std::function<void()> didShow, std::function<void()> didDismiss) override;

  void reportShown();
  void reportDismissed();

 private:
  OptionalText userId_;
  std::function<void()> didShow_;
  std::function<void()> didDismiss_;
};

class DianRuStandIn : public DianRuClient,
                      public StandInWall,
                      public std::enable_shared_from_this<DianRuStandIn> {
 public:
  using StandInWall::StandInWall;
  void initializeWithDelegate(std::weak_ptr<DianRuDelegate> delegate) override;
  void showOfferWall(ViewController& from) override;

  void reportSpentScore(bool success);
  void reportScore(int score);
  void reportClosed();

 private:
  // Asks the listener for the key and user id, as the client does before it
  // builds its wall's address; nothing without a listener.
  std::optional<OptionalText> askIds();
  std::weak_ptr<DianRuDelegate> delegate_;
};

class WapsStandIn : public WapsClient, public StandInWall, public std::enable_shared_from_this<WapsStandIn> {
 public:
  using StandInWall::StandInWall;
  bool connect(const std::string& appId, const std::string& channel, const OptionalText& userId) override;
  void showOffers(ViewController& from) override;
  // The wall-closed notice, from any Waps wall.
  void postOfferClosed();

 private:
  OptionalText userId_;
};

class YijifenSettingsStandIn : public YijifenSettings {
 public:
  explicit YijifenSettingsStandIn(std::shared_ptr<StandInWallRecord> record) : record_(std::move(record)) {}
  void setAppId(const std::string& appId) override;
  void setDeveloperId(const OptionalText& developerId) override;
  void setAppKey(const std::string& appKey) override;
  void setChannel(const std::string& channel) override;
  void setCooperationInfo(const OptionalText& info) override;
  // What is in force.
  OptionalText developerId, cooperationInfo;

 private:
  std::shared_ptr<StandInWallRecord> record_;
};

class YijifenWallStandIn : public YijifenWall, public StandInWall {
 public:
  YijifenWallStandIn(std::shared_ptr<StandInWallRecord> record, std::string name,
                     std::shared_ptr<YijifenSettingsStandIn> settings);
  void setDelegate(std::weak_ptr<YijifenWallDelegate> delegate) override;
  void loadView() override;
  void viewDidAppear(bool animated) override;
  void reportClosed();

 private:
  std::string name_;
  std::shared_ptr<YijifenSettingsStandIn> settings_;
  std::weak_ptr<YijifenWallDelegate> delegate_;
};

class YijifenInterstitialStandIn : public YijifenInterstitial,
                                   public StandInWall,
                                   public std::enable_shared_from_this<YijifenInterstitialStandIn> {
 public:
  YijifenInterstitialStandIn(std::shared_ptr<StandInWallRecord> record, Rect frame, Rect pictureFrame,
                             std::string orientation, std::weak_ptr<YijifenInterstitialDelegate> delegate);
  void setRootViewController(std::shared_ptr<ViewController> over) override;
  void show() override;
  void reportShown(bool success);
  void reportClosed();

  const Rect frame, pictureFrame;
  const std::string orientation;

 private:
  std::weak_ptr<YijifenInterstitialDelegate> delegate_;
  std::weak_ptr<ViewController> over_;
};

class MiidiStandIn : public MiidiClient,
                     public StandInWall,
                     public std::enable_shared_from_this<MiidiStandIn> {
 public:
  using StandInWall::StandInWall;
  void setPublisher(const std::string& publisherId, const std::string& appSecret) override;
  void setUserParam(const OptionalText& userId) override;
  bool showAppOffers(ViewController& from, std::weak_ptr<MiidiDelegate> delegate) override;
  void reportToggle(bool on);
  void reportToggleFailed(const std::string& error);
  void reportDismissed();

 private:
  OptionalText userId_;
  std::weak_ptr<MiidiDelegate> delegate_;
};

class LimeiAdViewStandIn : public LimeiAdView,
                           public StandInWall,
                           public std::enable_shared_from_this<LimeiAdViewStandIn> {
 public:
  LimeiAdViewStandIn(std::shared_ptr<StandInWallRecord> record, std::string name, std::string unitId);
  void setDelegate(std::weak_ptr<LimeiAdViewDelegate> delegate) override;
  void setUserAttribute(const std::string& key, const std::string& value) override;
  void startRequest() override;
  bool isAdReady() const override { return ready_; }
  std::shared_ptr<View> view() override;
  void displayContent() override;

  // The ad arrives: ready, and the listener hears of it.
  void becomeReady();
  void reportDismissed();
  // Asks the listener where to present from, as the ad does before a screen of its own.
  std::shared_ptr<ViewController> askPresentingViewController();

  const std::string unitId;
  std::map<std::string, std::string> userAttributes;

 private:
  std::string name_;
  std::weak_ptr<LimeiAdViewDelegate> delegate_;
  bool ready_ = false;
  int requests_ = 0;
};

class GuoMobWallStandIn : public GuoMobWall,
                          public StandInWall,
                          public std::enable_shared_from_this<GuoMobWallStandIn> {
 public:
  GuoMobWallStandIn(std::shared_ptr<StandInWallRecord> record, std::string name, const std::string& wallId);
  void setDelegate(std::weak_ptr<GuoMobWallDelegate> delegate) override;
  void setOtherId(const OptionalText& userId) override;
  void setUpdateTime(double seconds) override;
  void setStatusBarHidden(bool hidden) override;
  void show(bool followsDeviceRotation, bool landscape) override;
  void reportLoaded();

 private:
  std::string name_;
  OptionalText userId_;
  std::weak_ptr<GuoMobWallDelegate> delegate_;
};

class BaiduWallStandIn : public BaiduWall,
                         public StandInWall,
                         public std::enable_shared_from_this<BaiduWallStandIn> {
 public:
  BaiduWallStandIn(std::shared_ptr<StandInWallRecord> record, std::string name);
  void setDelegate(std::weak_ptr<BaiduWallDelegate> delegate) override;
  void showOffers() override;
  void reportClosed();

 private:
  std::string name_;
  std::weak_ptr<BaiduWallDelegate> delegate_;
};

class WinadsWallStandIn : public WinadsWall, public StandInWall {
 public:
  WinadsWallStandIn(std::shared_ptr<StandInWallRecord> record, std::string name);
  void initWithViewController(std::weak_ptr<WinadsDelegate> delegate) override;
  void setUserId(const OptionalText& userId) override;
  void loadView() override;
  void viewDidAppear(bool animated) override;

 private:
  std::string name_;
  OptionalText userId_;
  std::weak_ptr<WinadsDelegate> delegate_;
};

class AdwoStandIn : public AdwoClient, public StandInWall, public std::enable_shared_from_this<AdwoStandIn> {
 public:
  using StandInWall::StandInWall;
  bool registerEvent(int code, std::weak_ptr<AdwoEventTarget> target, Handler handler) override;
  bool setKeywords(const std::vector<std::string>& keywords) override;
  bool showOfferWall(const std::string& publishId, ViewController& from) override;
  int lastErrorCode() override { return lastError; }

  // Calls every live target registered for the code.
  void fireEvent(int code);
  // What the next wall-list request ends with; 0: no error.
  int nextListError = 0;
  int lastError = 0;
  std::vector<std::string> keywords;

 private:
  struct Registration {
    int code;
    std::weak_ptr<AdwoEventTarget> target;
    Handler handler;
  };
  std::vector<Registration> registrations_;
};

class PunchBoxStandIn : public PunchBoxClient,
                        public StandInWall,
                        public std::enable_shared_from_this<PunchBoxStandIn> {
 public:
  using StandInWall::StandInWall;
  void startSession(const std::string& publisherId) override;
  void loadOfferWall(const PunchBoxRequest& request) override;
  void setUserInfo(const OptionalText& userId) override;
  void setDelegate(std::weak_ptr<PunchBoxDelegate> delegate) override;
  void queryRewardCoin() override;
  bool showOfferWall(View& on, float scale) override;

  void reportLoaded();
  void reportQueryResult(int coins, const std::string& error);
  void reportWillDismiss();
  void reportDidDismiss();
  // The next show answers NO and shows nothing.
  bool failShow = false;

 private:
  OptionalText userId_;
  std::weak_ptr<PunchBoxDelegate> delegate_;
};

class DianJoyStandIn : public DianJoyClient,
                       public StandInWall,
                       public std::enable_shared_from_this<DianJoyStandIn> {
 public:
  using StandInWall::StandInWall;
  void requestSession(const std::string& appId, const OptionalText& userId) override;
  void setDelegate(std::weak_ptr<DianJoyDelegate> delegate) override;
  void showOfferWall(ViewController& from) override;
  // The wall-will-close notice.
  void postWillClose();
  void reportPoints(int points);

 private:
  OptionalText userId_;
  std::weak_ptr<DianJoyDelegate> delegate_;
};

class OfferWallFactoryStandIn : public OfferWallFactory {
 public:
  OfferWallFactoryStandIn(std::shared_ptr<StandInWallRecord> record,
                          std::shared_ptr<YijifenSettingsStandIn> settings)
      : record_(std::move(record)), settings_(std::move(settings)) {}
  std::shared_ptr<DomobOfferWall> makeDomobOfferWall(const std::string& publisherId,
                                                     const OptionalText& userId) override;
  std::shared_ptr<YijifenWall> makeYijifenWall() override;
  std::shared_ptr<YijifenInterstitial> makeYijifenInterstitial(
      Rect frame, Rect pictureFrame, const std::string& orientation,
      std::weak_ptr<YijifenInterstitialDelegate> delegate) override;
  std::shared_ptr<LimeiAdView> makeLimeiAdView(const std::string& unitId) override;
  std::shared_ptr<GuoMobWall> makeGuoMobWall(const std::string& wallId) override;
  std::shared_ptr<BaiduWall> makeBaiduWall() override;
  std::shared_ptr<WinadsWall> makeWinadsWall() override;

  // Everything made, held weakly, in order of making (only when the record
  // keeps what happens).
  std::vector<std::weak_ptr<DomobWallStandIn>> domobWalls;
  std::vector<std::weak_ptr<YijifenWallStandIn>> yijifenWalls;
  std::vector<std::weak_ptr<YijifenInterstitialStandIn>> yijifenInterstitials;
  std::vector<std::weak_ptr<LimeiAdViewStandIn>> limeiAdViews;
  std::vector<std::weak_ptr<GuoMobWallStandIn>> guomobWalls;
  std::vector<std::weak_ptr<BaiduWallStandIn>> baiduWalls;
  std::vector<std::weak_ptr<WinadsWallStandIn>> winadsWalls;

 private:
  std::string nextName(const char* client, std::size_t made) const;
  // Lists what was made, when the record keeps what happens.
  template <typename Made>
  void remember(std::vector<std::weak_ptr<Made>>& list, const std::shared_ptr<Made>& made) {
    if (record_->keep) list.push_back(made);
  }
  std::shared_ptr<StandInWallRecord> record_;
  std::shared_ptr<YijifenSettingsStandIn> settings_;
};

// Every stand-in, typed, as installed into a platform.
struct StandInOfferWalls {
  std::shared_ptr<StandInWallRecord> record;
  std::shared_ptr<OfferWallFactoryStandIn> factory;
  std::shared_ptr<YouMiStandIn> youmi;
  std::shared_ptr<DianRuStandIn> dianru;
  std::shared_ptr<WapsStandIn> waps;
  std::shared_ptr<YijifenSettingsStandIn> yijifenSettings;
  std::shared_ptr<MiidiStandIn> miidi;
  std::shared_ptr<AdwoStandIn> adwo;
  std::shared_ptr<PunchBoxStandIn> punchbox;
  std::shared_ptr<DianJoyStandIn> dianjoy;

  OfferWallClients clients() const {
    return {factory, youmi, dianru, waps, yijifenSettings, miidi, adwo, punchbox, dianjoy};
  }
};

// Makes the stand-ins and puts them in platform.offerWalls.
// keepRecord false: the stand-ins keep no record of calls nor of what they
// made (the desktop app, where nothing reads it).
StandInOfferWalls installStandInOfferWalls(Platform& platform, bool keepRecord = true);

}  // namespace pwk
