#include "tests/support/TestPlatform.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <pugixml.hpp>

#include "platform/KeyboardFocus.h"
#include "web/PWKCallbackURL.h"
#include "web/URL.h"

namespace pwk::test {

std::optional<std::string> TestBundle::pathForResource(const std::string& name,
                                                       const std::string& type) const {
  // Resources live under "/bundle/". A path listed in unreadable is still found, but
  // contentsOfFile then returns nothing for it, which lets a test make a resource exist yet fail
  // to read.
  std::string path = "/bundle/" + name + (type.empty() ? "" : "." + type);
  if (files.count(path) || std::count(unreadable.begin(), unreadable.end(), path)) return path;
  return std::nullopt;
}

std::optional<std::string> TestBundle::contentsOfFile(const std::string& path) const {
  auto it = files.find(path);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> TestKeychain::passwordForService(const std::string& service,
                                                            const std::string& account) {
  // Reads are counted even when they are made to fail. A stored empty password counts as missing.
  ++reads;
  if (failReads) return std::nullopt;
  auto it = items.find({service, account});
  if (it == items.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

StoreWrites::Outcome StoreWrites::next() {
  // Writes are numbered from 1. failing fails that one write and takes precedence. With keptUpTo =
  // 2, writes 1 and 2 are kept and write 3 onward is lost.
  ++count;
  if (failing == count) return Outcome::Failed;
  if (keptUpTo && count > *keptUpTo) return Outcome::Lost;
  return Outcome::Kept;
}

namespace {
// A lost write says it was done, as the process that would have made it is gone.
StoreWrite reported(StoreWrites::Outcome outcome, const char* failure) {
  // Both Kept and Lost report success, so a lost write looks done to the caller while nothing is
  // stored.
  return outcome == StoreWrites::Outcome::Failed ? StoreWrite::failed(failure) : StoreWrite::kept();
}
}  // namespace

StoreWrite TestKeychain::setPassword(const std::string& password, const std::string& service,
                                     const std::string& account) {
  ++writes;
  // A forced failure returns before next(), so it does not use up a write number.
  if (failWrites) return StoreWrite::failed(kWriteFailure);
  const auto outcome = storeWrites->next();
  if (outcome == StoreWrites::Outcome::Kept) items[{service, account}] = password;
  return reported(outcome, kWriteFailure);
}

StoreWrite TestUserDefaults::setString(const std::string& key, const std::string& value) {
  const auto outcome = storeWrites->next();
  if (outcome == StoreWrites::Outcome::Kept) strings[key] = value;
  return reported(outcome, kWriteFailure);
}

StoreWrite TestUserDefaults::setDouble(const std::string& key, double value) {
  const auto outcome = storeWrites->next();
  if (outcome == StoreWrites::Outcome::Kept) doubles[key] = value;
  return reported(outcome, kWriteFailure);
}

std::optional<std::string> TestUserDefaults::stringForKey(const std::string& key) {
  auto it = strings.find(key);
  if (it == strings.end()) return std::nullopt;
  return it->second;
}

std::optional<double> TestUserDefaults::doubleForKey(const std::string& key) {
  auto it = doubles.find(key);
  if (it == doubles.end()) return std::nullopt;
  return it->second;
}

void TestWebView::loadRequest(const URLRequest& request) {
  loads.push_back({Load::Request, request.url, ""});
  // Remembered so that reload repeats the last thing loaded.
  mainDocument = request.url;
}

void TestWebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
  loads.push_back({Load::HTML, baseURL, html});
  mainDocument = baseURL;
}

void TestWebView::evaluateJavaScript(const std::string& script, ScriptCompletion completion) {
  // Every script is recorded. A script with no set result yields "", and the completion runs only
  // when the loop runs, never inside this call.
  scripts.push_back(script);
  if (!completion) return;
  auto it = scriptResults.find(script);
  std::string result = it == scriptResults.end() ? "" : it->second;
  loop_.async([completion = std::move(completion), result] { completion(result); });
}

AddressReading TestWebView::readAddress(const std::string& address) const {
  addressesRead.push_back(address);
  std::string text = address;
  std::replace(text.begin(), text.end(), '\\', '/');
  auto url = URL::parse(text);
  if (!url) return {};
  std::string scheme = url->scheme;
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  AddressReading reading;
  if (scheme == "file") {
    // A file address keeps only its percent-decoded, normalised path. If decoding fails, the path
    // stays empty.
    if (auto path = URLDecodedString(url->path))
      reading.filePath = std::filesystem::path(*path).lexically_normal();
    return reading;
  }
  if (!url->host) return reading;
  std::string host = *url->host;
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  // A host containing ':' is wrapped in brackets, so ::1 becomes [::1].
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  unsigned port = 0;
  if (const std::string digits = url->port.value_or(""); !digits.empty()) {
    // A port that is not all digits, longer than five digits or above 65535 leaves no origin. The
    // scheme's default port is stored as 0.
    if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return reading;
    port = static_cast<unsigned>(std::stoul(digits));
    if (port > 65535) return reading;
    if ((scheme == "http" && port == 80) || (scheme == "https" && port == 443)) port = 0;
  }
  reading.origin = SecurityOrigin{scheme, host, port};
  return reading;
}

void TestWebView::reload() { loads.push_back({Load::Reload, mainDocument, ""}); }

bool TestWebView::navigate(const std::string& url, NavigationType type) {
  URLRequest request;
  request.url = url;
  auto d = delegate();
  // With no delegate every navigation is allowed; a refused one records no load.
  bool allowed = !d || d->webViewShouldStartLoadWithRequest(*this, request, type);
  if (allowed) loadRequest(request);
  return allowed;
}

void TestWebView::finishLoad() {
  // Only tells the delegate; the record of loads is unchanged.
  if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

void TestWebView::failLoad(long code) {
  Error error;
  error.code = code;
  if (auto d = delegate()) d->webViewDidFailLoadWithError(*this, error);
}

void TestNavigationHost::pushPage(std::shared_ptr<View> page, bool animated) {
  pages.push_back(std::move(page));
  events.push_back(animated ? "push animated" : "push");
}

void TestNavigationHost::popPage(bool animated) {
  // Popping an empty stack still records a "pop" event.
  if (!pages.empty()) pages.pop_back();
  events.push_back(animated ? "pop animated" : "pop");
}

void TestNavigationHost::setNavigationBarHidden(bool hidden, bool animated) {
  barHidden = hidden;
  events.push_back(std::string(hidden ? "hide bar" : "show bar") + (animated ? " animated" : ""));
}

void TestNavigationHost::presentModal(std::shared_ptr<View> view, bool animated) {
  modals.push_back(std::move(view));
  events.push_back(animated ? "present animated" : "present");
}

void TestNavigationHost::dismissModal(const View& view, bool animated) {
  // Views are matched by address. Dismissing a view that was never presented records nothing.
  auto it = std::find_if(modals.begin(), modals.end(), [&view](const auto& m) { return m.get() == &view; });
  if (it == modals.end()) return;
  modals.erase(it);
  events.push_back(animated ? "dismiss animated" : "dismiss");
}

bool TestNavigationHost::isModal(const View& view) const {
  return std::any_of(modals.begin(), modals.end(), [&view](const auto& m) { return m.get() == &view; });
}

std::shared_ptr<WebView> TestNavigationHost::keyboardView() const { return keyboardHolder(pages, modals); }

void TestNavigationHost::showNavigationItem(const NavigationItem& item, bool) {
  // The animated flag is ignored; only the shown item's state is kept.
  shownTitle = item.title();
  shownLeftView = item.leftBarButtonView();
  shownHidesBackButton = item.hidesBackButton();
}

std::shared_ptr<WebView> TestUIFactory::makeWebView(Rect frame) {
  auto view = std::make_shared<TestWebView>(frame, loop_);
  webViews.push_back(view);
  return view;
}

InterfaceFileView TestUIFactory::makeViewFromInterfaceFile(const Bundle& bundle, const std::string& name,
                                                           const InterfaceActions& actions) {
  InterfaceFileView made;
  const std::string file = name + ".ui";
  const auto path = bundle.pathForResource(name, "ui");
  // A missing resource and an unreadable one both give the "not in the bundle" error.
  const auto text = path ? bundle.contentsOfFile(*path) : std::nullopt;
  if (!text) {
    made.error = file + ": not in the bundle";
    return made;
  }
  pugi::xml_document document;
  const auto parsed = document.load_buffer(text->data(), text->size());
  if (!parsed) {
    made.error = file + ": cannot be read: " + parsed.description();
    return made;
  }

  struct Connection {
    std::shared_ptr<View> view;
    InterfaceSignal signal;
  };
  std::vector<Connection> connections;
  // Depth first, so that children are added in the file's order.
  std::function<std::shared_ptr<View>(const pugi::xml_node&)> build = [&](const pugi::xml_node& object) {
    std::shared_ptr<View> view;
    // Only GtkButton becomes a Button; every other class becomes a plain View.
    if (std::string(object.attribute("class").value()) == "GtkButton") {
      view = std::make_shared<Button>();
    } else {
      view = std::make_shared<View>();
    }
    const std::string id = object.attribute("id").value();
    // A later object with the same id replaces the earlier one in objects.
    if (!id.empty()) made.objects[id] = view;
    for (const auto& signal : object.children("signal")) {
      // Each signal records its object's id, which is empty for objects without one.
      connections.push_back(
          {view, {id, signal.attribute("name").value(), signal.attribute("handler").value()}});
    }
    for (const auto& child : object.children("child")) {
      // A child element without an object inside it is skipped.
      if (auto inner = child.child("object")) view->addSubview(build(inner));
    }
    return view;
  };
  // All top-level objects are built, but only the one with id "view" is returned.
  for (const auto& object : document.child("interface").children("object")) build(object);

  std::vector<InterfaceSignal> named;
  for (const auto& c : connections) named.push_back(c.signal);
  // Handlers are checked before anything is wired. On an error the objects are cleared so a failed
  // build exposes none of them.
  if (auto error = unknownHandlers(file, named, actions); !error.empty()) {
    made.objects.clear();
    made.error = error;
    return made;
  }
  auto root = made.objects.find("view");
  if (root == made.objects.end()) {
    made.objects.clear();
    made.error = file + ": no object with the id \"view\"";
    return made;
  }
  for (const auto& c : connections) {
    // The sender is null for objects without an id. It is held weakly so that the action stored on
    // a button does not keep that button alive.
    std::weak_ptr<View> sender = c.signal.objectId.empty() ? nullptr : c.view;
    std::function<void()> run = [action = actions.at(c.signal.handler), sender] { action(sender.lock()); };
    auto button = std::dynamic_pointer_cast<Button>(c.view);
    // A button's clicked handler is set as its action and is also listed in signals_, so both a
    // tap and emit run it.
    if (button && c.signal.signal == "clicked") button->setAction(run);
    signals_.push_back({c.view, c.signal.signal, std::move(run)});
  }
  made.view = root->second;
  return made;
}

void TestUIFactory::emit(const View& view, const std::string& signal) {
  for (const auto& s : signals_) {
    // Views are matched by address, and views that have expired never match.
    if (s.view.lock().get() == &view && s.signal == signal) s.run();
  }
}

std::shared_ptr<RefreshControl> TestUIFactory::makeRefreshControl() {
  // Returns nothing unless refreshControlClass is set.
  if (!refreshControlClass) return nullptr;
  return std::make_shared<RefreshControl>();
}

void TestUpdateAlert::tap(bool cancel) {
  // Only the first accepted tap counts. A cancel tap is ignored while the cancel button is hidden,
  // and the completion waits for the loop.
  if (ended || (cancel && cancelHidden)) return;
  ended = true;
  loop->async([c = completion, cancel] { c(cancel); });
}

std::shared_ptr<UpdateAlert> TestAlerts::showUpdateAlert(const std::string& title, const std::string& message,
                                                         const std::string& cancelButtonTitle,
                                                         const std::string& otherButtonTitle,
                                                         std::function<void(bool)> completion) {
  auto alert = std::make_shared<TestUpdateAlert>();
  alert->title = title;
  alert->message = message;
  alert->cancelTitle = cancelButtonTitle;
  alert->otherTitle = otherButtonTitle;
  alert->completion = std::move(completion);
  alert->loop = &loop_;
  updates.push_back(alert);
  return alert;
}

URLLoadResult TestURLLoader::sendSynchronousRequest(const URLRequest& request) {
  requests.push_back(request);
  // whileLoading runs before the answer is looked up, so a test can act in the middle of a load.
  // URLs with no answer fail as cannot-connect.
  if (whileLoading) whileLoading(request);
  auto it = answers.find(request.url);
  if (it != answers.end()) return it->second;
  URLLoadResult failed;
  failed.error = Error{Error::kURLErrorDomain, Error::kCannotConnectToHost, "cannot connect"};
  return failed;
}

void TestURLLoader::sendAsynchronousRequest(const URLRequest& request,
                                            std::function<void(URLLoadResult)> completion) {
  // The load is answered at once, but the result reaches the completion only when the loop runs.
  auto result = sendSynchronousRequest(request);
  loop_.async([completion = std::move(completion), result] { completion(result); });
}

void TestReachabilityMonitor::change(int newStatus) {
  status = newStatus;
  // The status always changes, but observers hear of it only once the monitor has started.
  if (started) center_->postNotification(kReachabilityChangedNotification, this);
}

std::shared_ptr<ReachabilityMonitor> TestReachability::reachabilityForInternetConnection() {
  auto m = std::make_shared<TestReachabilityMonitor>("", center_);
  m->status = initialStatus;
  made.push_back(m);
  return m;
}

std::shared_ptr<ReachabilityMonitor> TestReachability::reachabilityWithHostName(const std::string& host) {
  auto m = std::make_shared<TestReachabilityMonitor>(host, center_);
  m->status = initialStatus;
  made.push_back(m);
  return m;
}

std::shared_ptr<TestReachabilityMonitor> TestReachability::latest(bool host) const {
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    auto m = it->lock();
    // Returns the newest live monitor of the asked kind: host true means a host-name monitor,
    // false the internet one. Expired monitors are skipped.
    if (m && m->host.empty() != host) return m;
  }
  return nullptr;
}

void TestStatusOverlay::addTextOverlay(const std::string& text, bool) {
  onWindow.push_back(text);
  events.push_back({loop_->now(), "show", text});
}

void TestStatusOverlay::hideTopmostOverlay(bool) {
  // Hiding with nothing shown is only counted, in hidesWithNone.
  if (onWindow.empty()) {
    ++hidesWithNone;
    return;
  }
  events.push_back({loop_->now(), "hide", onWindow.back()});
  onWindow.pop_back();
}

TestPlatform::TestPlatform() {
  Platform scratch;
  scratch.main = loop;
  auto installed = installStandInQQAndWeixin(scratch);
  qq = installed.qq;
  weixin = installed.weixin;
  urlEntry = scratch.urlEntry;
}

Platform TestPlatform::platform() {
  Platform p;
  p.main = loop;
  p.global = loop->globalQueue();
  p.log = log;
  p.bundle = bundle;
  p.keychain = keychain;
  p.defaults = defaults;
  p.device = device;
  p.clock = loop;
  p.ui = ui;
  p.alerts = alerts;
  p.pasteboard = pasteboard;
  p.urlOpener = urlOpener;
  p.sounds = sounds;
  p.messageComposer = messageComposer;
  p.urlLoader = urlLoader;
  p.reachability = reachability;
  p.notifications = notifications;
  p.statistics = statistics;
  p.weixin = weixin;
  p.statusOverlay = statusOverlay;
  p.qqLogin = qq;
  p.qqMessages = qq;
  p.urlEntry = urlEntry;

  // Offer walls.
  if (!walls.record) {
    walls = installStandInOfferWalls(p);
  } else {
    p.offerWalls = walls.clients();
  }
  return p;
}

}  // namespace pwk::test
