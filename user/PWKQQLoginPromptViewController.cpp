#include "user/PWKQQLoginPromptViewController.h"

#include "app/Process.h"
#include "platform/NavigationController.h"
#include "user/PWKUser.h"
#include "web/LocalPage.h"
#include "web/PWKCallbackURL.h"
#include "web/URL.h"

namespace pwk {

PWKQQLoginPromptViewController::~PWKQQLoginPromptViewController() {
  if (webView_) webView_->setDelegate({});
}

void PWKQQLoginPromptViewController::loadView() {
  webView_ = platform().ui->makeWebView(platform().device->applicationFrame());
  setView(webView_);
}

void PWKQQLoginPromptViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  // shared_from_this needs this controller to be owned by a shared_ptr by the time the view loads.
  webView_->setDelegate(std::dynamic_pointer_cast<WebViewDelegate>(shared_from_this()));
  showLocalPage("login");
}

void PWKQQLoginPromptViewController::viewDidAppear(bool) {
  // The bar is hidden, without animation, unless wantNavigationBar was set.
  if (auto nav = navigationController()) nav->setNavigationBarHidden(!_wantNavigationBar, false);
}

void PWKQQLoginPromptViewController::showLocalPage(const std::string& name) {
  if (webView_) loadLocalPage(*webView_, name);
}

bool PWKQQLoginPromptViewController::webViewShouldStartLoadWithRequest(WebView&, const URLRequest& request,
                                                                       NavigationType) {
  auto url = URL::parse(request.url);
  // Unparsable or non-pwkcallback addresses load normally; every pwkcallback link is blocked, and
  // only qqlogin acts.
  if (!url || url->scheme != "pwkcallback") return true;
  PWKCallbackURL callback(request.url);
  if (callback.methodName() == "qqlogin") {
    // Held weakly so a pending sign-in does not keep a page that is already gone.
    std::weak_ptr<ViewController> weak = shared_from_this();
    PWKUser::sharedUser()->loginQQWithCompletionHandler([weak](bool) {
      auto page = weak.lock();
      auto nav = page ? page->navigationController() : nullptr;
      if (nav) nav->popViewControllerAnimated(true);
    });
  }
  return false;
}

}  // namespace pwk
