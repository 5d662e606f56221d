/*
 * Provides objects that answer the offer-wall client interfaces. Each call is written to a shared
 * record through note, and showing a wall puts up a screen of sample text with a Close action,
 * built by makeScreen. StandInWall::showScreen places that screen by Placement. keepWhileShown
 * then keeps the wall alive, either through the view it is laid on (a LaidHold) or in the
 * process-wide shownByClients list. A close runs releaseShown, then the client's close reports,
 * then takeOff. Delegates are held weakly, deferred reports go through later, which skips them
 * once the object is gone, and installStandInOfferWalls builds one of each and hands them to the
 * platform.
 */
#include "standins/OfferWallStandIns.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "app/Process.h"
#include "config/Config.h"
#include "platform/NavigationController.h"

namespace pwk {

namespace {

// An absent text prints as (none), so the field still shows in the note line.
std::string shown(const OptionalText& text) { return text ? *text : "(none)"; }
std::string yesNo(bool flag) { return flag ? "YES" : "NO"; }
std::string set(bool present) { return present ? "set" : "none"; }

// Runs fn a moment later if the stand-in is still there.
template <class T, class Fn>
void later(double seconds, const std::shared_ptr<T>& self, Fn fn) {
  // Only a weak pointer goes into the queued task, so a pending call neither keeps the object
  // alive nor runs on a destroyed one.
  std::weak_ptr<T> weak = self;
  platform().main->after(seconds, [weak, fn] {
    if (auto s = weak.lock()) fn(*s);
  });
}

// A number as people write it: 30, 1.5.
std::string number(double value) {
  std::ostringstream out;
  // Default stream formatting drops trailing zeros, so 30.0 prints as 30 and 1.5 as 1.5.
  out << value;
  return out.str();
}

}  // namespace

std::shared_ptr<StandInScreen> StandInWall::makeScreen(const std::string& network, const OptionalText& userId,
                                                       std::function<void()> onClose) {
  StandInContent content;
  // A name containing interstitial is used as the title as it stands. For example, "X
  // interstitial" stays as it is, while "X" becomes "X offer wall".
  const bool interstitial = network.find("interstitial") != std::string::npos;
  content.title = interstitial ? network : network + " offer wall";
  content.lines = {"Stand-in for the " + network + " client: no offer here is real.",
                   "User id: " + shown(userId), "Sample offer: install Sample Reader, 50 points",
                   "Sample offer: sign up to Sample Mail, 120 points",
                   "Sample offer: finish a short survey, 30 points"};
  content.actions = {{"close", "Close", StandInAction::Key::Escape}};
  // Only the close action calls onClose, and any other action id is ignored.
  return std::make_shared<StandInScreen>(std::move(content), [onClose](const std::string& id) {
    if (id == "close") onClose();
  });
}

namespace {

// The window's root view controller, or what it presents on top.
std::shared_ptr<ViewController> topmostController() {
  // Follows presentedViewController links to the end of the chain, and returns null when there is
  // no root controller.
  auto top = platform().ui->navigationHost().rootViewController();
  while (top && top->presentedViewController()) top = top->presentedViewController();
  return top;
}

}  // namespace

void StandInWall::showScreen(std::weak_ptr<StandInWall> self, const std::string& network,
                             const OptionalText& userId, Placement where,
                             std::function<void(StandInWall&)> closeReports) {
  // The callback holds the wall weakly and returns if the wall is gone or has no screen, so a
  // second close does nothing.
  screen_ = makeScreen(network, userId, [self, closeReports] {
    auto wall = self.lock();
    if (!wall || !wall->screen_) return;
    // hold keeps the wall alive to the end of this callback, even after releaseShown has taken it
    // from whatever kept it.
    auto hold = wall->releaseShown();
    // Taken first, so that a close during the reports finds nothing to close.
    auto screen = std::move(wall->screen_);
    closeReports(*wall);
    // The moved-out screen is passed in, because screen_ is already empty by now.
    takeOff(*screen);
  });
  // Placement is tried in order: presented from a given controller, laid on a given view,
  // presented from the topmost controller, then as a modal on the navigation host.
  if (where.from) {
    where.from->presentViewController(screen_, true, nullptr);
  } else if (where.on) {
    auto view = screen_->view();
    const Rect bounds = where.on->frame();
    // Without a given frame the view fills the host. For example, a host frame of 20,40,320,480
    // gives 0,0,320,480.
    view->setFrame(where.frame.value_or(Rect{0, 0, bounds.width, bounds.height}));
    where.on->addSubview(view);
  } else if (auto top = topmostController()) {
    // As the client's own code does it: from whatever is in front in the
    // window, so the page under it comes on screen again when the wall goes.
    top->presentViewController(screen_, true, nullptr);
  } else {
    platform().ui->navigationHost().presentModal(screen_->view(), true);
  }
  // onScreen checks where the screen actually ended up, since presenting can fail to place it.
  if (onScreen()) {
    // self.lock() may give null here, and keepWhileShown returns on null.
    keepWhileShown(self.lock());
  } else {
    // Nowhere to go (the page presents another screen already): the next
    // show tries afresh.
    screen_.reset();
  }
}

// What a view keeps while a wall lies on it. Should the view go before the
// wall closes, nothing is left to draw the wall's screen on: the wall lets
// go of it, unless it has been laid elsewhere since.
struct StandInWall::LaidHold {
  // The view keeps this LaidHold through keepAlive, so the wall lives as long as that view does,
  // or until releaseShown takes the pointer back.
  std::shared_ptr<StandInWall> wall;
  ~LaidHold() {
    // After releaseShown has moved wall out, the destructor stops here and leaves screen_ alone.
    if (!wall) return;
    wall->laidHold_ = nullptr;
    wall->heldBy_.reset();
    // The screen is dropped only if its view never loaded or now has no superview. A screen laid
    // on another view since then is kept.
    if (wall->screen_ && (!wall->screen_->isViewLoaded() || !wall->screen_->view()->superview()))
      wall->screen_.reset();
  }
};

void StandInWall::keepWhileShown(std::shared_ptr<StandInWall> self) {
  // A wall held either way already gets no second holder, so repeated calls are harmless.
  if (!self || self->laidHold_) return;
  auto& held = Process::current().shownByClients;
  if (std::find(held.begin(), held.end(), self) != held.end()) return;
  View* on = self->screen_ && self->screen_->isViewLoaded() ? self->screen_->view()->superview() : nullptr;
  // With no superview to hang a hold on, the wall goes into the process-wide list and stays there
  // until releaseShown removes it.
  if (!on) {
    held.push_back(std::move(self));
    return;
  }
  auto hold = std::make_shared<LaidHold>();
  // heldBy_ and laidHold_ record where the hold lives, so releaseShown can ask that view to let go
  // of exactly this hold.
  self->heldBy_ = on->weak_from_this();
  self->laidHold_ = hold.get();
  hold->wall = std::move(self);
  on->keepAlive(std::move(hold));
}

// Returns the owning pointer that kept the wall alive, taken out of its holder, or null if nothing
// held it. The caller keeps the pointer to stay alive until it is done.
std::shared_ptr<StandInWall> StandInWall::releaseShown() {
  if (const void* laid = std::exchange(laidHold_, nullptr)) {
    auto view = heldBy_.lock();
    heldBy_.reset();
    // If the view is already gone, its holds went with it and the result is null.
    auto hold = std::static_pointer_cast<LaidHold>(view ? view->letGo(laid) : nullptr);
    // hold->wall is moved out, so when hold dies on return its destructor finds no wall.
    return hold ? std::move(hold->wall) : nullptr;
  }
  auto& held = Process::current().shownByClients;
  const void* me = this;
  // The list is searched by raw address, and the entry found is cast back to StandInWall.
  auto it = std::find_if(held.begin(), held.end(), [me](const auto& h) { return h.get() == me; });
  if (it == held.end()) return nullptr;
  auto self = std::static_pointer_cast<StandInWall>(*it);
  held.erase(it);
  return self;
}

void StandInWall::takeOff(ViewController& screen) {
  // A presented screen withdraws from its presentation. Otherwise the view is both dismissed as a
  // modal and removed from its superview, which covers either way it may have been shown.
  if (screen.presentingViewController()) {
    screen.withdrawFromPresentation(true);
    return;
  }
  // A screen whose view never loaded has nothing on screen to take off.
  if (!screen.isViewLoaded()) return;
  auto view = screen.view();
  platform().ui->navigationHost().dismissModal(*view, true);
  view->removeFromSuperview();
}

bool StandInWall::onScreen() const {
  // The view must be loaded before it is read. The screen counts as on screen when it is
  // presented, sits in a superview, or is the navigation host's modal.
  if (!screen_ || !screen_->isViewLoaded()) return false;
  const auto view = screen_->view();
  return screen_->presentingViewController() || view->superview() ||
         platform().ui->navigationHost().isModal(*view);
}

// ---- Domob ----

DomobWallStandIn::DomobWallStandIn(std::shared_ptr<StandInWallRecord> record, std::string name,
                                   const std::string& publisherId, OptionalText userId)
    : StandInWall(std::move(record)), name_(std::move(name)), userId_(std::move(userId)) {
  note(name_ + ".init " + publisherId + " " + shown(userId_));
}

void DomobWallStandIn::setDelegate(std::weak_ptr<DomobOfferWallDelegate> delegate) {
  note(name_ + ".setDelegate " + set(!delegate.expired()));
  delegate_ = std::move(delegate);
  // The wall sets itself up as soon as it has someone to tell.
  if (delegate_.expired() || loadReported_) return;
  // The load reports happen once per wall, however many setDelegate calls follow.
  loadReported_ = true;
  // Start comes one moment later and finish two moments later, so the delegate hears start before
  // finish.
  later(moment(), shared_from_this(), [](DomobWallStandIn& s) { s.reportDidStartLoad(); });
  later(2 * moment(), shared_from_this(), [](DomobWallStandIn& s) { s.reportDidFinishLoad(); });
}

void DomobWallStandIn::presentOfferWall(ViewController& from) {
  note(name_ + ".presentOfferWall");
  // A wall already on screen ignores a second present.
  if (onScreen()) return;
  showScreen(weak_from_this(), "Domob", userId_, Placement::presentedFrom(from),
             [](StandInWall& w) { static_cast<DomobWallStandIn&>(w).reportClosed(); });
}

void DomobWallStandIn::reportDidStartLoad() {
  if (auto d = delegate_.lock()) d->domobOfferWallDidStartLoad();
}
void DomobWallStandIn::reportDidFinishLoad() {
  if (auto d = delegate_.lock()) d->domobOfferWallDidFinishLoad();
}
void DomobWallStandIn::reportDidFailLoad(const std::string& error) {
  if (auto d = delegate_.lock()) d->domobOfferWallDidFailLoad(error);
}
void DomobWallStandIn::reportClosed() {
  if (auto d = delegate_.lock()) d->offerWallDidClose();
}

// ---- YouMi ----

void YouMiStandIn::setUserID(const OptionalText& userId) {
  note("youmi.setUserID " + shown(userId));
  userId_ = userId;
}
void YouMiStandIn::setOpensOffersInAppStore(bool inApp) {
  note("youmi.setOpensOffersInAppStore " + yesNo(inApp));
}
void YouMiStandIn::launch(const std::string& appId, const std::string& appSecret) {
  note("youmi.launch " + appId + " " + appSecret);
}
void YouMiStandIn::enableOfferWall() { note("youmi.enableOfferWall"); }

bool YouMiStandIn::showOffers(bool rewarded, std::function<void()> didShow,
                              std::function<void()> didDismiss) {
  note("youmi.showOffers " + yesNo(rewarded));
  // The callbacks are stored before the on-screen check, so a repeat call while the wall shows
  // replaces them, and a later dismissal calls the newest.
  didShow_ = std::move(didShow);
  didDismiss_ = std::move(didDismiss);
  if (onScreen()) return true;
  showScreen(weak_from_this(), "YouMi", userId_, Placement::overWindow(),
             [](StandInWall& w) { static_cast<YouMiStandIn&>(w).reportDismissed(); });
  // didShow runs a moment later, never from inside showOffers.
  later(moment(), shared_from_this(), [](YouMiStandIn& s) { s.reportShown(); });
  return true;
}

void YouMiStandIn::reportShown() {
  if (didShow_) didShow_();
}

void YouMiStandIn::reportDismissed() {
  // The callbacks hold the page; the client lets go of them once the wall is gone.
  auto didDismiss = std::move(didDismiss_);
  // Both are cleared before didDismiss runs, so callbacks that didDismiss stores through a new
  // showOffers survive.
  didShow_ = nullptr;
  didDismiss_ = nullptr;
  if (didDismiss) didDismiss();
}

// ---- DianRu ----

std::optional<OptionalText> DianRuStandIn::askIds() {
  // Returns nullopt when no delegate is set, and otherwise the delegate's user id, which may
  // itself be empty. Both ids are noted on each ask.
  auto d = delegate_.lock();
  if (!d) return std::nullopt;
  const std::string key = d->dianruApplicationKey();
  const OptionalText userId = d->dianruUserId();
  note("dianru.asked " + key + " " + shown(userId));
  return userId;
}

void DianRuStandIn::initializeWithDelegate(std::weak_ptr<DianRuDelegate> delegate) {
  note("dianru.initializeWithDelegate " + set(!delegate.expired()));
  delegate_ = std::move(delegate);
  // The delegate is asked for its ids as soon as it is set.
  askIds();
}

void DianRuStandIn::showOfferWall(ViewController& from) {
  note("dianru.showOfferWall");
  const auto userId = askIds();
  if (onScreen()) return;
  // value_or flattens both levels, so having no delegate and having no user id both show no id.
  showScreen(weak_from_this(), "DianRu", userId.value_or(std::nullopt), Placement::presentedFrom(from),
             [](StandInWall& w) { static_cast<DianRuStandIn&>(w).reportClosed(); });
}

void DianRuStandIn::reportSpentScore(bool success) {
  if (auto d = delegate_.lock()) d->dianruDidSpendScore(success);
}
void DianRuStandIn::reportScore(int score) {
  if (auto d = delegate_.lock()) d->dianruDidReceiveScore(score);
}
void DianRuStandIn::reportClosed() {
  if (auto d = delegate_.lock()) d->dianruDidClose();
}

// ---- Waps ----

bool WapsStandIn::connect(const std::string& appId, const std::string& channel, const OptionalText& userId) {
  note("waps.connect " + appId + " " + channel + " " + shown(userId));
  userId_ = userId;
  return true;
}

void WapsStandIn::showOffers(ViewController& from) {
  note("waps.showOffers");
  if (onScreen()) return;
  // Over the host screen the app handed it.
  showScreen(weak_from_this(), "Waps", userId_, Placement::laidOn(*from.view()),
             [](StandInWall& w) { static_cast<WapsStandIn&>(w).postOfferClosed(); });
}

void WapsStandIn::postOfferClosed() {
  // The notice is posted with this object as its sender.
  platform().notifications->postNotification(kWapsOfferWallClosedNotice, this);
}

// ---- Yijifen ----

void YijifenSettingsStandIn::setAppId(const std::string& appId) {
  // The settings object writes straight to the record. Of all its setters, only the developer id
  // and the cooperation info are kept, and the wall's screen shows developerId as the user id.
  record_->note("yijifen.setAppId " + appId);
}
void YijifenSettingsStandIn::setDeveloperId(const OptionalText& id) {
  record_->note("yijifen.setDeveloperId " + shown(id));
  developerId = id;
}
void YijifenSettingsStandIn::setAppKey(const std::string& appKey) {
  record_->note("yijifen.setAppKey " + appKey);
}
void YijifenSettingsStandIn::setChannel(const std::string& channel) {
  record_->note("yijifen.setChannel " + channel);
}
void YijifenSettingsStandIn::setCooperationInfo(const OptionalText& info) {
  record_->note("yijifen.setCooperationInfo " + shown(info));
  cooperationInfo = info;
}

YijifenWallStandIn::YijifenWallStandIn(std::shared_ptr<StandInWallRecord> record, std::string name,
                                       std::shared_ptr<YijifenSettingsStandIn> settings)
    : StandInWall(std::move(record)), name_(std::move(name)), settings_(std::move(settings)) {
  note(name_ + ".init");
}

void YijifenWallStandIn::setDelegate(std::weak_ptr<YijifenWallDelegate> delegate) {
  note(name_ + ".setDelegate " + set(!delegate.expired()));
  delegate_ = std::move(delegate);
}

void YijifenWallStandIn::loadView() {
  // The wall is a screen of its own that the page presents; its view is the stand-in page.
  std::weak_ptr<YijifenWallStandIn> weak = std::static_pointer_cast<YijifenWallStandIn>(shared_from_this());
  // The wall is itself the presented controller, and the screen built here only supplies its view.
  // Closing takes off the wall, not screen_.
  screen_ = makeScreen("Yijifen", settings_->developerId, [weak] {
    auto self = weak.lock();
    if (!self) return;
    auto hold = self->releaseShown();
    // With no holder and no presenter, the wall is not showing, so nothing is reported.
    if (!hold && !self->presentingViewController()) return;
    self->reportClosed();
    takeOff(*self);
  });
  setView(screen_->view());
}

void YijifenWallStandIn::viewDidAppear(bool) {
  // Presented by the page, which may be popped before the person closes it.
  if (presentingViewController())
    keepWhileShown(std::static_pointer_cast<YijifenWallStandIn>(shared_from_this()));
}

void YijifenWallStandIn::reportClosed() {
  if (auto d = delegate_.lock()) d->yijifenWallDidClose();
}

YijifenInterstitialStandIn::YijifenInterstitialStandIn(std::shared_ptr<StandInWallRecord> record, Rect frame,
                                                       Rect pictureFrame, std::string orientation,
                                                       std::weak_ptr<YijifenInterstitialDelegate> delegate)
    : StandInWall(std::move(record)),
      frame(frame),
      pictureFrame(pictureFrame),
      orientation(std::move(orientation)),
      delegate_(std::move(delegate)) {
  // Rects are noted as whole numbers x,y,width,height, truncated, so 10.5,20,300,250.9 is written
  // as 10,20,300,250.
  auto r = [](Rect x) {
    return std::to_string(int(x.x)) + "," + std::to_string(int(x.y)) + "," + std::to_string(int(x.width)) +
           "," + std::to_string(int(x.height));
  };
  note("yijifenInterstitial.init " + r(frame) + " " + r(pictureFrame) + " " + this->orientation + " " +
       set(!delegate_.expired()));
}

void YijifenInterstitialStandIn::setRootViewController(std::shared_ptr<ViewController> over) {
  note("yijifenInterstitial.setRootViewController " + set(over != nullptr));
  // over_ is held weakly, so show does nothing once that controller is gone.
  over_ = over;
}

void YijifenInterstitialStandIn::show() {
  note("yijifenInterstitial.show");
  auto over = over_.lock();
  if (!over || onScreen()) return;
  // Over whatever the navigation shows on top.
  std::shared_ptr<ViewController> top = over;
  // For a navigation controller the wall goes on the view of its top controller, laid in
  // pictureFrame.
  if (auto nav = std::dynamic_pointer_cast<NavigationController>(over)) top = nav->topViewController();
  if (!top) return;
  showScreen(weak_from_this(), "Yijifen interstitial", std::nullopt,
             Placement::laidOn(*top->view(), pictureFrame),
             [](StandInWall& w) { static_cast<YijifenInterstitialStandIn&>(w).reportClosed(); });
  // The show report comes a moment later, on a turn of its own.
  later(moment(), shared_from_this(), [](YijifenInterstitialStandIn& s) { s.reportShown(true); });
}

void YijifenInterstitialStandIn::reportShown(bool success) {
  if (auto d = delegate_.lock()) d->yijifenInterstitialDidShow(success);
}
void YijifenInterstitialStandIn::reportClosed() {
  if (auto d = delegate_.lock()) d->yijifenInterstitialDidClose();
}

// ---- Miidi ----

void MiidiStandIn::setPublisher(const std::string& publisherId, const std::string& appSecret) {
  note("miidi.setPublisher " + publisherId + " " + appSecret);
}
void MiidiStandIn::setUserParam(const OptionalText& userId) {
  note("miidi.setUserParam " + shown(userId));
  userId_ = userId;
}

bool MiidiStandIn::showAppOffers(ViewController& from, std::weak_ptr<MiidiDelegate> delegate) {
  note("miidi.showAppOffers " + set(!delegate.expired()));
  // Each show call brings a delegate, which replaces the previous one even when the wall is
  // already up.
  delegate_ = std::move(delegate);
  if (onScreen()) return true;
  showScreen(weak_from_this(), "Miidi", userId_, Placement::presentedFrom(from),
             [](StandInWall& w) { static_cast<MiidiStandIn&>(w).reportDismissed(); });
  return true;
}

void MiidiStandIn::reportToggle(bool on) {
  if (auto d = delegate_.lock()) d->miidiDidReceiveToggle(on);
}
void MiidiStandIn::reportToggleFailed(const std::string& error) {
  if (auto d = delegate_.lock()) d->miidiDidFailToggle(error);
}
void MiidiStandIn::reportDismissed() {
  if (auto d = delegate_.lock()) d->miidiOfferWallDidDismiss();
}

// ---- Limei ----

LimeiAdViewStandIn::LimeiAdViewStandIn(std::shared_ptr<StandInWallRecord> record, std::string name,
                                       std::string unitId)
    : StandInWall(std::move(record)), unitId(std::move(unitId)), name_(std::move(name)) {
  note(name_ + ".init " + this->unitId);
}

void LimeiAdViewStandIn::setDelegate(std::weak_ptr<LimeiAdViewDelegate> delegate) {
  note(name_ + ".setDelegate " + set(!delegate.expired()));
  delegate_ = std::move(delegate);
}

void LimeiAdViewStandIn::setUserAttribute(const std::string& key, const std::string& value) {
  note(name_ + ".setUserAttribute " + key + " " + value);
  userAttributes[key] = value;
}

void LimeiAdViewStandIn::startRequest() {
  note(name_ + ".startRequest");
  // Each request gets a number. A ready timer that finds a newer request has started drops itself,
  // so only the latest request becomes ready.
  const int request = ++requests_;
  const auto after = record_->limeiReadyAfter;
  // With no configured delay the ad never becomes ready. With a delay of 1.5, ready_ stays false
  // and becomeReady runs after 1.5 s. With a delay of -1, ready_ is true at once and the delegate
  // hears after 0 s.
  ready_ = after && *after <= 0;
  if (!after) return;
  // Even an ad ready at once is reported on a later turn, never from inside this call.
  later(std::max(*after, 0.0), shared_from_this(), [request](LimeiAdViewStandIn& s) {
    if (s.requests_ == request) s.becomeReady();
  });
}

void LimeiAdViewStandIn::becomeReady() {
  ready_ = true;
  if (auto d = delegate_.lock()) d->limeiAdViewDidReceiveAd(*this);
}

std::shared_ptr<View> LimeiAdViewStandIn::view() {
  // The screen is built on the first call and reused after that. Its user id comes from the
  // accountname attribute, so attributes set after the first call do not reach it.
  if (!screen_) {
    auto it = userAttributes.find("accountname");
    const OptionalText userId = it == userAttributes.end() ? OptionalText() : OptionalText(it->second);
    std::weak_ptr<LimeiAdViewStandIn> weak = shared_from_this();
    const bool interstitial = unitId == config::limeiInterstitialUnitId();
    screen_ = makeScreen(interstitial ? "Limei interstitial" : "Limei", userId, [weak] {
      auto self = weak.lock();
      // The close reports only while the ad is on screen, so a close on an ad already removed is
      // ignored.
      if (self && self->onScreen()) self->reportDismissed();
    });
  }
  return screen_->view();
}

void LimeiAdViewStandIn::displayContent() {
  note(name_ + ".displayContent");
  // Laid where its listener put it, the ad stays until it is dismissed.
  if (onScreen()) keepWhileShown(shared_from_this());
}

void LimeiAdViewStandIn::reportDismissed() {
  // keep holds this object alive, because releaseShown can drop its last owner before the delegate
  // call and the view removal finish.
  auto keep = shared_from_this();
  auto hold = releaseShown();
  if (auto d = delegate_.lock()) d->limeiAdViewDidDismiss(*this);
  // The ad's display goes, wherever it was laid.
  if (screen_ && screen_->isViewLoaded()) screen_->view()->removeFromSuperview();
}

std::shared_ptr<ViewController> LimeiAdViewStandIn::askPresentingViewController() {
  auto d = delegate_.lock();
  return d ? d->limeiPresentingViewController() : nullptr;
}

// ---- GuoMob ----

GuoMobWallStandIn::GuoMobWallStandIn(std::shared_ptr<StandInWallRecord> record, std::string name,
                                     const std::string& wallId)
    : StandInWall(std::move(record)), name_(std::move(name)) {
  note(name_ + ".init " + wallId);
}
void GuoMobWallStandIn::setDelegate(std::weak_ptr<GuoMobWallDelegate> delegate) {
  note(name_ + ".setDelegate " + set(!delegate.expired()));
  delegate_ = std::move(delegate);
}
void GuoMobWallStandIn::setOtherId(const OptionalText& userId) {
  note(name_ + ".setOtherId " + shown(userId));
  userId_ = userId;
}
// The update time is only noted and has no other effect.
void GuoMobWallStandIn::setUpdateTime(double seconds) { note(name_ + ".setUpdateTime " + number(seconds)); }
void GuoMobWallStandIn::setStatusBarHidden(bool hidden) {
  note(name_ + ".setStatusBarHidden " + yesNo(hidden));
}

void GuoMobWallStandIn::show(bool followsDeviceRotation, bool landscape) {
  note(name_ + ".show " + yesNo(followsDeviceRotation) + " " + yesNo(landscape));
  if (onScreen()) return;
  // The close report goes to the delegate directly from this lambda.
  showScreen(weak_from_this(), "GuoMob", userId_, Placement::overWindow(), [](StandInWall& w) {
    if (auto d = static_cast<GuoMobWallStandIn&>(w).delegate_.lock()) d->guomobWallDidClose();
  });
}

void GuoMobWallStandIn::reportLoaded() {
  if (auto d = delegate_.lock()) d->guomobWallDidLoad();
}

// ---- Baidu ----

BaiduWallStandIn::BaiduWallStandIn(std::shared_ptr<StandInWallRecord> record, std::string name)
    : StandInWall(std::move(record)), name_(std::move(name)) {
  note(name_ + ".init");
}

void BaiduWallStandIn::setDelegate(std::weak_ptr<BaiduWallDelegate> delegate) {
  note(name_ + ".setDelegate " + set(!delegate.expired()));
  delegate_ = std::move(delegate);
}

void BaiduWallStandIn::showOffers() {
  note(name_ + ".showOffers");
  // The delegate is asked for its ids on each show, only so they can be noted.
  if (auto d = delegate_.lock()) note(name_ + ".asked " + d->baiduPublisherId() + " " + d->baiduAppSpec());
  if (onScreen()) return;
  // This wall shows no user id.
  showScreen(weak_from_this(), "Baidu", std::nullopt, Placement::overWindow(),
             [](StandInWall& w) { static_cast<BaiduWallStandIn&>(w).reportClosed(); });
}

void BaiduWallStandIn::reportClosed() {
  if (auto d = delegate_.lock()) d->offerWallDidClose();
}

// ---- Winads ----

WinadsWallStandIn::WinadsWallStandIn(std::shared_ptr<StandInWallRecord> record, std::string name)
    : StandInWall(std::move(record)), name_(std::move(name)) {
  note(name_ + ".init");
}

void WinadsWallStandIn::initWithViewController(std::weak_ptr<WinadsDelegate> delegate) {
  note(name_ + ".initWithViewController " + set(!delegate.expired()));
  delegate_ = std::move(delegate);
}

void WinadsWallStandIn::setUserId(const OptionalText& userId) {
  note(name_ + ".setUserId " + shown(userId));
  userId_ = userId;
}

void WinadsWallStandIn::loadView() {
  if (auto d = delegate_.lock()) note(name_ + ".asked " + d->winadsDeveloperId());
  std::weak_ptr<WinadsWallStandIn> weak = std::static_pointer_cast<WinadsWallStandIn>(shared_from_this());
  // Nothing to report: the page presented the wall and the wall dismisses itself.
  screen_ = makeScreen("Winads", userId_, [weak] {
    auto self = weak.lock();
    if (!self) return;
    auto hold = self->releaseShown();
    // The wall takes itself off only if something held it or a controller presents it; otherwise
    // the close is ignored.
    if (hold || self->presentingViewController()) takeOff(*self);
  });
  setView(screen_->view());
}

void WinadsWallStandIn::viewDidAppear(bool) {
  // Presented by the page, which may be popped before the person closes it.
  if (presentingViewController())
    keepWhileShown(std::static_pointer_cast<WinadsWallStandIn>(shared_from_this()));
}

// ---- Adwo ----

bool AdwoStandIn::registerEvent(int code, std::weak_ptr<AdwoEventTarget> target, Handler handler) {
  note("adwo.registerEvent " + std::to_string(code) + " " + set(!target.expired()));
  // One target per event: a later registration for the code takes the place
  // of the earlier one, so the page that loaded the wall last is answered,
  // once, however often pages load it.
  std::erase_if(registrations_, [code](const Registration& r) { return r.code == code; });
  // handler is a member function pointer, later called on the target the registration holds
  // weakly.
  registrations_.push_back({code, std::move(target), handler});
  return true;
}

bool AdwoStandIn::setKeywords(const std::vector<std::string>& words) {
  std::string line = "adwo.setKeywords [";
  // Words are joined with commas, so {a,b} is noted as adwo.setKeywords [a,b].
  for (std::size_t i = 0; i < words.size(); ++i) line += (i ? "," : "") + words[i];
  note(line + "]");
  keywords = words;
  return true;
}

bool AdwoStandIn::showOfferWall(const std::string& publishId, ViewController& from) {
  note("adwo.showOfferWall " + publishId);
  // Showing loads the wall list; the login report follows it.
  later(moment(), shared_from_this(), [](AdwoStandIn& s) {
    // The error for this load is read from nextListError when the report runs, not when show is
    // called.
    s.lastError = s.nextListError;
    s.fireEvent(kEventLogin);
  });
  // The login report above is scheduled even when the wall is already up, so each call yields one.
  if (onScreen()) return true;
  // The first keyword, if any, is shown on the user id line.
  showScreen(weak_from_this(), "Adwo", keywords.empty() ? OptionalText() : OptionalText(keywords.front()),
             Placement::presentedFrom(from),
             [](StandInWall& w) { static_cast<AdwoStandIn&>(w).fireEvent(kEventDismissed); });
  return true;
}

void AdwoStandIn::fireEvent(int code) {
  // The list is copied first, so a handler may register or replace entries while the loop runs.
  auto registrations = registrations_;
  for (const auto& r : registrations) {
    if (r.code != code) continue;
    // A target gone since it registered is skipped.
    if (auto target = r.target.lock()) ((*target).*(r.handler))();
  }
}

// ---- PunchBox ----

void PunchBoxStandIn::startSession(const std::string& publisherId) {
  note("punchbox.startSession " + publisherId);
}

void PunchBoxStandIn::loadOfferWall(const PunchBoxRequest& request) {
  // orientationSupport is written as its integer value.
  note("punchbox.loadOfferWall " + std::to_string(request.orientationSupport) + " " + request.placementId);
  later(moment(), shared_from_this(), [](PunchBoxStandIn& s) { s.reportLoaded(); });
}

void PunchBoxStandIn::setUserInfo(const OptionalText& userId) {
  note("punchbox.setUserInfo " + shown(userId));
  userId_ = userId;
}

void PunchBoxStandIn::setDelegate(std::weak_ptr<PunchBoxDelegate> delegate) {
  note("punchbox.setDelegate " + set(!delegate.expired()));
  delegate_ = std::move(delegate);
}

void PunchBoxStandIn::queryRewardCoin() {
  note("punchbox.queryRewardCoin");
  // The query always reports zero coins and an empty error, one moment later.
  later(moment(), shared_from_this(), [](PunchBoxStandIn& s) { s.reportQueryResult(0, ""); });
}

bool PunchBoxStandIn::showOfferWall(View& on, float scale) {
  note("punchbox.showOfferWall " + number(scale));
  // failShow makes the call return false before anything is placed.
  if (failShow) return false;
  if (onScreen()) return true;
  showScreen(weak_from_this(), "PunchBox", userId_, Placement::laidOn(on), [](StandInWall& w) {
    auto& punchbox = static_cast<PunchBoxStandIn&>(w);
    // Closing fires both dismiss reports in a row, will before did.
    punchbox.reportWillDismiss();
    punchbox.reportDidDismiss();
  });
  return true;
}

void PunchBoxStandIn::reportLoaded() {
  if (auto d = delegate_.lock()) d->punchboxWallDidLoad();
}
void PunchBoxStandIn::reportQueryResult(int coins, const std::string& error) {
  if (auto d = delegate_.lock()) d->punchboxQueryResult(coins, error);
}
void PunchBoxStandIn::reportWillDismiss() {
  if (auto d = delegate_.lock()) d->punchboxWallWillDismiss();
}
void PunchBoxStandIn::reportDidDismiss() {
  if (auto d = delegate_.lock()) d->punchboxWallDidDismiss();
}

// ---- DianJoy ----

void DianJoyStandIn::requestSession(const std::string& appId, const OptionalText& userId) {
  note("dianjoy.requestSession " + appId + " " + shown(userId));
  userId_ = userId;
}

void DianJoyStandIn::setDelegate(std::weak_ptr<DianJoyDelegate> delegate) {
  note("dianjoy.setDelegate " + set(!delegate.expired()));
  delegate_ = std::move(delegate);
}

void DianJoyStandIn::showOfferWall(ViewController& from) {
  note("dianjoy.showOfferWall");
  if (onScreen()) return;
  showScreen(weak_from_this(), "DianJoy", userId_, Placement::presentedFrom(from),
             [](StandInWall& w) { static_cast<DianJoyStandIn&>(w).postWillClose(); });
}

void DianJoyStandIn::postWillClose() {
  platform().notifications->postNotification(kDianJoyOfferWallWillCloseNotice, this);
}

void DianJoyStandIn::reportPoints(int points) {
  if (auto d = delegate_.lock()) d->dianjoyDidReceivePoints(points);
}

// ---- The factory of per-page objects ----

std::string OfferWallFactoryStandIn::nextName(const char* client, std::size_t made) const {
  // Names count from one: nextName("x", 2) gives x#3.
  return std::string(client) + "#" + std::to_string(made + 1);
}

std::shared_ptr<DomobOfferWall> OfferWallFactoryStandIn::makeDomobOfferWall(const std::string& publisherId,
                                                                            const OptionalText& userId) {
  auto wall =
      std::make_shared<DomobWallStandIn>(record_, nextName("domob", domobWalls.size()), publisherId, userId);
  // The count passed to nextName is the list's size before this wall is remembered.
  remember(domobWalls, wall);
  return wall;
}

std::shared_ptr<YijifenWall> OfferWallFactoryStandIn::makeYijifenWall() {
  auto wall =
      std::make_shared<YijifenWallStandIn>(record_, nextName("yijifenWall", yijifenWalls.size()), settings_);
  remember(yijifenWalls, wall);
  return wall;
}

std::shared_ptr<YijifenInterstitial> OfferWallFactoryStandIn::makeYijifenInterstitial(
    Rect frame, Rect pictureFrame, const std::string& orientation,
    std::weak_ptr<YijifenInterstitialDelegate> delegate) {
  // Interstitials get no numbered name.
  auto made = std::make_shared<YijifenInterstitialStandIn>(record_, frame, pictureFrame, orientation,
                                                           std::move(delegate));
  remember(yijifenInterstitials, made);
  return made;
}

std::shared_ptr<LimeiAdView> OfferWallFactoryStandIn::makeLimeiAdView(const std::string& unitId) {
  auto view = std::make_shared<LimeiAdViewStandIn>(record_, nextName("limei", limeiAdViews.size()), unitId);
  remember(limeiAdViews, view);
  return view;
}

std::shared_ptr<GuoMobWall> OfferWallFactoryStandIn::makeGuoMobWall(const std::string& wallId) {
  auto wall = std::make_shared<GuoMobWallStandIn>(record_, nextName("guomob", guomobWalls.size()), wallId);
  remember(guomobWalls, wall);
  return wall;
}

std::shared_ptr<BaiduWall> OfferWallFactoryStandIn::makeBaiduWall() {
  auto wall = std::make_shared<BaiduWallStandIn>(record_, nextName("baidu", baiduWalls.size()));
  remember(baiduWalls, wall);
  return wall;
}

std::shared_ptr<WinadsWall> OfferWallFactoryStandIn::makeWinadsWall() {
  auto wall = std::make_shared<WinadsWallStandIn>(record_, nextName("winads", winadsWalls.size()));
  remember(winadsWalls, wall);
  return wall;
}

StandInOfferWalls installStandInOfferWalls(Platform& platform, bool keepRecord) {
  StandInOfferWalls s;
  // Every object shares this one record, with keepRecord stored as its keep flag.
  s.record = std::make_shared<StandInWallRecord>();
  s.record->keep = keepRecord;
  // The walls the factory makes share this settings object, which is read when their screen is
  // built.
  s.yijifenSettings = std::make_shared<YijifenSettingsStandIn>(s.record);
  s.factory = std::make_shared<OfferWallFactoryStandIn>(s.record, s.yijifenSettings);
  s.youmi = std::make_shared<YouMiStandIn>(s.record);
  s.dianru = std::make_shared<DianRuStandIn>(s.record);
  s.waps = std::make_shared<WapsStandIn>(s.record);
  s.miidi = std::make_shared<MiidiStandIn>(s.record);
  s.adwo = std::make_shared<AdwoStandIn>(s.record);
  s.punchbox = std::make_shared<PunchBoxStandIn>(s.record);
  s.dianjoy = std::make_shared<DianJoyStandIn>(s.record);
  // The platform gets clients(), while the returned struct still holds each object for direct
  // access.
  platform.offerWalls = s.clients();
  return s;
}

}  // namespace pwk
