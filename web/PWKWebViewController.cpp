#include "web/PWKWebViewController.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "app/Process.h"
#include "config/Config.h"
#include "platform/NavigationController.h"
#include "platform/QuotedText.h"
#include "user/PWKUser.h"
#include "user/PWKWeixinHandler.h"
#include "web/BridgeAccess.h"
#include "web/LocalPage.h"
#include "web/PWKCallbackURL.h"
#include "web/PWKReachabilityWatcher.h"
#include "web/URL.h"

namespace pwk {

namespace {

constexpr const char* kBridgeScheme = "pwkcallback";
constexpr const char* kTitleElementScript = "document.getElementById('fennrigo_apptitle').innerHTML";
constexpr const char* kDocumentTitleScript = "document.title";

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string schemeOf(const std::string& url) {
  auto parsed = URL::parse(url);
  return parsed ? parsed->scheme : std::string();
}

// Long enough to read a burst as one, short enough that a person still sees
// the page go on.
constexpr double kRefusalCountInterval = 5;

Color rgb255(double r, double g, double b) { return {r / 255, g / 255, b / 255, 1}; }

// The engine's readings of the service's origin and of the bundle folder,
// read once per process: neither changes while it runs, and the folder's
// reading goes to the disk.
struct FixedReadings {
  const AddressReading& service;
  const AddressReading& bundle;
};
FixedReadings fixedReadings(const WebView& webView) {
  auto& process = Process::current();
  if (!process.serviceReading) process.serviceReading = webView.readAddress(config::serviceOrigin());
  if (!process.bundleReading)
    process.bundleReading = webView.readAddress(process.platform().bundle->bundleURL());
  return {*process.serviceReading, *process.bundleReading};
}

}  // namespace

PWKWebViewController::~PWKWebViewController() {
  if (_webView) _webView->setDelegate({});
}

std::shared_ptr<PWKWebViewController> PWKWebViewController::self() {
  return std::static_pointer_cast<PWKWebViewController>(shared_from_this());
}

void PWKWebViewController::loadView() {
  auto& ui = *platform().ui;
  auto& device = *platform().device;
  if (PWKUser::sharedUser()->systemVersion() >= 7.0f && !wantNavigationBar_) {
    // Full screen under the status bar, with a strip where the status bar sits.
    const Rect bounds = device.screenBounds();
    auto view = ui.makeView(bounds);
    view->setBackgroundColor(Color::white());
    setView(view);
    _webView = ui.makeWebView(bounds);
    view->addSubview(_webView);
    _topCover = ui.makeView({0, 0, view->frame().width, 20});
    _topCover->setBackgroundColor(Color::lightGray());
    view->addSubview(_topCover);
  } else {
    _webView = ui.makeWebView(device.applicationFrame());
    setView(_webView);
  }
}

void PWKWebViewController::viewDidLoad() {
  ViewController::viewDidLoad();

  if (auto nav = navigationController()) {
    auto& bar = nav->navigationBar();
    if (bar.respondsToBarTintColor()) {
      bar.setBarTintColor(rgb255(225, 47, 47));
      bar.setTranslucent(false);
      bar.setTitleTextAttributes({"Helvetica Neue", 21, Color::white()});
    } else {
      bar.setBackgroundImage("navbg.png");
    }
  }

  _webView->setDelegate(std::static_pointer_cast<WebViewDelegate>(self()));
  _webView->setTag(kWebViewTag);

  for (const auto& sub : _webView->subviews()) {
    if (auto scroll = std::dynamic_pointer_cast<ScrollView>(sub)) currentScrollView_ = scroll;
  }

  auto& ui = *platform().ui;
  if (ui.hasRefreshControlClass()) {
    refreshControl_ = ui.makeRefreshControl();
    refreshControl_->setTitle("释放开始刷新");
    std::weak_ptr<PWKWebViewController> weak = self();
    refreshControl_->setAction([weak] {
      if (auto page = weak.lock()) page->refreshPage();
    });
    // Its band comes down where the page starts to be seen: under the strip
    // laid over the web view's top, where a page has one.
    if (_topCover) {
      const Rect cover = _topCover->frame();
      refreshControl_->setBandTop(std::max(0.0, cover.y + cover.height - _webView->frame().y));
    }
    if (currentScrollView_) currentScrollView_->addSubview(refreshControl_);
  } else if (currentScrollView_) {
    const Rect frame = currentScrollView_->frame();
    auto pull = std::make_shared<PullToRefreshView>(Rect{0, -frame.height, frame.width, frame.height},
                                                    platform().sounds, platform().clock);
    pull->setDelegate(std::static_pointer_cast<PullToRefreshDelegate>(self()));
    pull->setTag(kPullToRefreshTag);
    currentScrollView_->addSubview(pull);
    currentScrollView_->addObserver(pull);
  }

  URLRequest request;
  request.url = url_;
  _webView->loadRequest(request);
}

void PWKWebViewController::setNavigationBar() {
  auto nav = navigationController();
  if (!nav) return;
  if (wantNavigationBar_) {
    navigationItem().setHidesBackButton(true);
    auto button = platform().ui->makeButton({0, 0, 60, 22});
    button->setStyle({14, rgb255(243, 173, 127), "back.png"});
    std::weak_ptr<PWKWebViewController> weak = self();
    button->setAction([weak] {
      if (auto page = weak.lock()) page->onBackButtonClicked();
    });
    navigationItem().setLeftBarButtonView(button);
  }
  setNavigationBarHiddenOnTop(!wantNavigationBar_, false);
}

void PWKWebViewController::setNavigationBarHiddenOnTop(bool hidden, bool animated) {
  // The window has one bar, the top page's. A page under another (a host
  // screen pushed for a wall, say) that hears a close report must not change
  // the bar of the page above it: it applies its own rule when it is on top
  // again.
  auto nav = navigationController();
  if (nav && nav->topViewController().get() == this) nav->setNavigationBarHidden(hidden, animated);
}

void PWKWebViewController::viewDidAppear(bool) {
  setNavigationBar();
  // Every wall but the Winads one is prepared afresh at its next request.
  vcDuomob_.reset();
  vcYijifen_.reset();
  vcLimei_.reset();
  vcGuomo_.reset();
  vcBaiduAdWall_.reset();
  vcWaps_.reset();
  vcLimeiInterstitial_.reset();
  youmiLoaded_ = false;
  dianruLoaded_ = false;
  miidiLoaded_ = false;
  dianjoyLoaded_ = false;
}

void PWKWebViewController::didReceiveMemoryWarning() { ViewController::didReceiveMemoryWarning(); }

void PWKWebViewController::refreshPage() {
  URLRequest request;
  request.url = url_;
  _webView->loadRequest(request);
}

void PWKWebViewController::onBackButtonClicked() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void PWKWebViewController::pullToRefreshViewDidTriggerRefresh(PullToRefreshView&) {
  // Reloads what the page shows now, which may differ from url after a navigation in place.
  if (auto web = std::dynamic_pointer_cast<WebView>(view()->viewWithTag(kWebViewTag))) web->reload();
}

void PWKWebViewController::sendSMS(const std::string& text) {
  auto composer = platform().messageComposer;
  if (!composer->canSendText()) {
    platform().alerts->showAlert("友情提示", "您的设备不支持发送短信", "知道啦");
    return;
  }
  std::weak_ptr<PWKWebViewController> weak = self();
  composer->present(text, [weak](int result) {
    if (auto page = weak.lock()) page->messageComposeViewControllerDidFinishWithResult(result);
  });
}

void PWKWebViewController::messageComposeViewControllerDidFinishWithResult(int result) {
  if (result == MessageComposer::kResultFailed) {
    platform().alerts->showAlert("友情提示", "短信发送失败", "知道啦");
  }
  platform().messageComposer->dismiss(true);
}

void PWKWebViewController::qqLoginComplete(bool success, const std::string& bkUrl) {
  if (!success || !_webView) return;
  // The script carries the access token and the device id, and the page that
  // asked for the login may have moved in place to another origin while the
  // person signed in, or may still be moving: only a document that may use the
  // bridge gets it, decided here and again in the page as the script runs.
  auto condition = shownDocumentCondition(*_webView);
  if (!condition) {
    platform().log->write("login script refused for page " + quotedText(_webView->mainDocumentURL()));
    return;
  }
  _webView->evaluateJavaScript(scriptGuardedBy(*condition, PWKUser::sharedUser()->composeJSScript(bkUrl)),
                               nullptr);
}

std::optional<std::string> PWKWebViewController::shownDocumentCondition(const WebView& webView) const {
  const std::string shown = webView.mainDocumentURL();
  const auto& fixed = fixedReadings(webView);
  return bridgeDocumentCondition(webView.readAddress(shown), shown, fixed.service, fixed.bundle);
}

void PWKWebViewController::showLocalPage(const std::string& name) { loadLocalPage(*_webView, name); }

bool PWKWebViewController::shownPageMayUseBridge(const WebView& webView) const {
  const auto& fixed = fixedReadings(webView);
  // The shown document is read afresh each time: it is the one that changes.
  return pageMayUseBridge(webView.readAddress(webView.mainDocumentURL()), fixed.service, fixed.bundle);
}

bool PWKWebViewController::webViewShouldStartLoadWithRequest(WebView& webView, const URLRequest& request,
                                                             NavigationType type) {
  const std::string& target = request.url;
  const std::string scheme = schemeOf(target);

  if (lowered(scheme) != "file" && !PWKReachabilityWatcher::sharedWatcher()->internetActive()) {
    showLocalPage("wifi");
    return false;
  }

  if (scheme == kBridgeScheme) {
    if (shownPageMayUseBridge(webView)) {
      handleCallback(target, webView);
    } else {
      logRefusal("bridge refused for page " + quotedText(webView.mainDocumentURL()));
    }
    return false;
  }

  if (type != NavigationType::LinkClicked) return true;

  auto page = std::make_shared<PWKWebViewController>();
  page->setHidesBottomBarWhenPushed(true);
  page->setUrl(target);
  page->setTitle("加载中");
  page->setWantNavigationBar(true);
  page->setOpenNewViewOnLink(true);
  if (auto nav = navigationController()) nav->pushViewController(page, true);
  return false;
}

void PWKWebViewController::webViewDidStartLoad(WebView&) {}

void PWKWebViewController::webViewDidFinishLoad(WebView& webView) {
  // A real engine answers scripts later: the second script runs only once the
  // first has answered, and the title is set before the refresh ends.
  std::weak_ptr<PWKWebViewController> weak = self();
  std::weak_ptr<View> weakWeb = webView.shared_from_this();
  webView.evaluateJavaScript(kTitleElementScript, [weak, weakWeb](const std::string& title) {
    auto page = weak.lock();
    if (!page) return;
    if (!title.empty()) {
      page->applyTitle(title);
      return;
    }
    auto web = std::dynamic_pointer_cast<WebView>(weakWeb.lock());
    if (!web) return;
    web->evaluateJavaScript(kDocumentTitleScript, [weak](const std::string& documentTitle) {
      if (auto page = weak.lock()) page->applyTitle(documentTitle);
    });
  });
}

void PWKWebViewController::applyTitle(const std::string& title) {
  navigationItem().setTitle(title);
  if (platform().ui->hasRefreshControlClass()) {
    if (!refreshControl_) return;
    auto& clock = *platform().clock;
    refreshControl_->setTitle("最后更新: " + clock.formatMediumDateTime(clock.now()));
    refreshControl_->endRefreshing();
  } else if (_webView) {
    auto pull = std::dynamic_pointer_cast<PullToRefreshView>(_webView->viewWithTag(kPullToRefreshTag));
    if (pull && currentScrollView_) pull->endLoading(*currentScrollView_);
  }
}

void PWKWebViewController::webViewDidFailLoadWithError(WebView&, const Error& error) {
  if (error.code == Error::kCancelled || error.code == Error::kRedirectToNonExistentLocation) return;
  showLocalPage("error");
}

void PWKWebViewController::openInPlace(const std::string& queryText) {
  auto current = URL::parse(url_);
  // Without a scheme and host there is no address to open in place of.
  if (!current || !current->host) return;
  const std::string& host = *current->host;
  std::string address =
      current->scheme + "://" + (host.find(':') != std::string::npos ? "[" + host + "]" : host);
  // The port stays: a service on any port but the default must not be left.
  if (current->port && !current->port->empty()) address += ":" + *current->port;
  address += queryText;
  // The page's text lands right after the host, where "@", ":" or more host
  // letters would name another server: only the page's own origin is opened.
  const auto from = webView()->readAddress(url_).origin;
  const auto to = webView()->readAddress(address).origin;
  if (!from || from != to) {
    logRefusal("open in place refused for address " + quotedText(address));
    return;
  }
  setUrl(address);
  URLRequest request;
  request.url = address;
  webView()->loadRequest(request);
}

void PWKWebViewController::logRefusal(const std::string& line) {
  if (!refusals_)
    refusals_ = std::make_unique<RepeatedLines>(platform().main, platform().log, kRefusalCountInterval);
  refusals_->write(line);
}

void PWKWebViewController::handleCallback(const std::string& url, WebView& webView) {
  const std::optional<std::string> command = PWKCallbackURL::hostOf(url);
  const std::string queryText = PWKCallbackURL::queryText(url);
  if (command == "newopen") {
    openInPlace(queryText);
  } else if (command == "checkUpdate") {
    // The app checks at every activation; the page's request adds nothing.
  }
  // Rows that show or send a parameter as text do nothing when it is missing
  // or does not decode: a half-done action is worse than none.
  auto decoded = [](const std::optional<std::string>& raw) -> std::optional<std::string> {
    return raw ? URLDecodedString(*raw) : std::nullopt;
  };

  PWKCallbackURL callback(url);
  const auto& name = callback.methodName();
  if (!name) return;
  auto decodedParam = [&](const char* key) { return decoded(callback.getParamNamed(key)); };

  const BridgeParams& params = callback.methodParams();
  if (command == "shareQQZone") {
    auto url = decodedParam("url"), title = decodedParam("title"), desc = decodedParam("desc"),
         pic = decodedParam("pic");
    if (url && title && desc && pic) PWKUser::sharedUser()->addShareToQQZone(*url, *title, *desc, *pic);
  } else if (*name == "showOfferWall") {
    // The wall's close report brings the bar back.
    setNavigationBarHiddenOnTop(true, true);
    showOfferWall(params);
  } else if (*name == "loadOfferWall") {
    loadOfferWall(params);
  } else if (*name == "preLoadInterstitial") {
    preLoadInterstitial(params);
  } else if (*name == "showInterstitial") {
    webView.evaluateJavaScript("qiandaozb()", nullptr);
    showInterstitial(params);
  } else if (*name == "qqlogin") {
    auto bkurl = callback.getParamNamed("bkurl");
    if (!bkurl) return;
    std::weak_ptr<PWKWebViewController> weak = self();
    std::shared_ptr<MainQueue> main = platform().main;
    PWKUser::sharedUser()->loginQQWithCompletionHandler([weak, main, bkurl = *bkurl](bool success) {
      // Never inside the caller: the page gets the result on a later turn.
      main->async([weak, bkurl, success] {
        if (auto page = weak.lock()) page->qqLoginComplete(success, bkurl);
      });
    });
  } else if (*name == "shareWeixin") {
    if (auto text = decoded(queryText)) PWKWeixinHandler::sharedHandler()->sendTextContent(*text);
  } else if (*name == "shareWeixinToFriends") {
    auto text = decodedParam("text"), link = decodedParam("url");
    if (text && link) PWKWeixinHandler::sharedHandler()->sendToFriendsText(*text, *link, [](bool) {});
  } else if (*name == "getDeviceID") {
    // The page was allowed as the command came, and may still be moving in place
    // to another origin: the answer carries the device id, so the page checks
    // again as it runs.
    auto condition = shownDocumentCondition(webView);
    if (!condition) return;
    auto uuid = PWKUser::sharedUser()->getUUID();
    // Quoted as a script string, so no stored text can change what the script does.
    webView.evaluateJavaScript(
        scriptGuardedBy(*condition, "GetPhonedvdid(" + nlohmann::json(uuid.value_or("")).dump() + ")"),
        nullptr);
  } else if (*name == "getVersion") {
    webView.evaluateJavaScript(
        "document.getElementById('pellowick_version').innerHTML=" + platform().bundle->bundleVersion(),
        nullptr);
  } else if (*name == "refresherrorpage") {
    refreshPage();
  } else if (*name == "sendMessage") {
    if (auto text = decodedParam("text")) sendSMS(*text);
  } else if (*name == "copyLink") {
    if (auto text = decodedParam("text")) {
      platform().pasteboard->setString(*text);
      platform().alerts->showAlert("", "文字已复制到剪切板！", "确定");
    }
  } else if (*name == "selfopen") {
    openInPlace(queryText);
  } else if (*name == "refresh") {
    refreshPage();
  }
}

}  // namespace pwk
