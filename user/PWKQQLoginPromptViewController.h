#pragma once

#include <memory>

#include "platform/ViewController.h"
#include "platform/WebView.h"

namespace pwk {

// A page that shows the bundle's local page "login" and signs the user in with
// QQ when that page asks (pwkcallback://qqlogin); whatever the outcome, it then
// goes back. It runs no other bridge command and keeps every other navigation
// in place.
class PWKQQLoginPromptViewController : public ViewController, public WebViewDelegate {
 public:
  PWKQQLoginPromptViewController() = default;
  ~PWKQQLoginPromptViewController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void didReceiveMemoryWarning() override { ViewController::didReceiveMemoryWarning(); }
  void showLocalPage(const std::string& name);

  bool webViewShouldStartLoadWithRequest(WebView& webView, const URLRequest& request,
                                         NavigationType type) override;
  void webViewDidStartLoad(WebView&) override {}
  void webViewDidFinishLoad(WebView&) override {}
  void webViewDidFailLoadWithError(WebView&, const Error&) override {}

  bool wantNavigationBar() const { return _wantNavigationBar; }
  void setWantNavigationBar(bool want) { _wantNavigationBar = want; }
  std::shared_ptr<WebView> webView() const { return webView_; }

 private:
  bool _wantNavigationBar = false;
  std::shared_ptr<WebView> webView_;
};

}  // namespace pwk
