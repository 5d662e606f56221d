#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/PullToRefreshView.h"
#include "platform/ViewController.h"
#include "platform/WebView.h"

namespace pwk {

// A page of the app: one web view showing one address of the service, the
// navigation policy of that web view, and the bridge commands its page sends.
class PWKWebViewController : public ViewController, public WebViewDelegate, public PullToRefreshDelegate {
 public:
  static constexpr int kWebViewTag = 999;
  static constexpr int kPullToRefreshTag = 998;

  PWKWebViewController() = default;
  ~PWKWebViewController() override;

  // View lifecycle.
  void loadView() override;
  std::shared_ptr<WebView> webView() const { return _webView; }
  void viewDidLoad() override;
  void setNavigationBar();
  void viewDidAppear(bool animated) override;
  void didReceiveMemoryWarning() override;
  void refreshPage();
  void onBackButtonClicked();

  void sendSMS(const std::string& text);
  void showLocalPage(const std::string& name);
  void messageComposeViewControllerDidFinishWithResult(int result);

  // The web view's delegate.
  bool webViewShouldStartLoadWithRequest(WebView& webView, const URLRequest& request,
                                         NavigationType type) override;
  void webViewDidStartLoad(WebView& webView) override;
  void webViewDidFinishLoad(WebView& webView) override;
  void webViewDidFailLoadWithError(WebView& webView, const Error& error) override;

  // The bridge: runs the command of one pwkcallback URL.
  void handleCallback(const std::string& url, WebView& webView);

  void pullToRefreshViewDidTriggerRefresh(PullToRefreshView& view) override;

  // Properties.
  const std::string& url() const { return url_; }
  void setUrl(const std::string& url) { url_ = url; }
  bool wantNavigationBar() const { return wantNavigationBar_; }
  void setWantNavigationBar(bool want) { wantNavigationBar_ = want; }
  bool openNewViewOnLink() const { return openNewViewOnLink_; }
  void setOpenNewViewOnLink(bool open) { openNewViewOnLink_ = open; }
  bool youmiLoaded() const { return youmiLoaded_; }
  void setYoumiLoaded(bool v) { youmiLoaded_ = v; }
  bool dianruLoaded() const { return dianruLoaded_; }
  void setDianruLoaded(bool v) { dianruLoaded_ = v; }
  bool miidiLoaded() const { return miidiLoaded_; }
  void setMiidiLoaded(bool v) { miidiLoaded_ = v; }
  bool dianjoyLoaded() const { return dianjoyLoaded_; }
  void setDianjoyLoaded(bool v) { dianjoyLoaded_ = v; }

  // The prepared wall objects. Their clients own their types; the page only
  // keeps them alive until it comes on screen again.
  using WallObject = std::shared_ptr<void>;
  const WallObject& vcDuomob() const { return vcDuomob_; }
  void setVcDuomob(WallObject v) { vcDuomob_ = std::move(v); }
  const WallObject& vcYijifen() const { return vcYijifen_; }
  void setVcYijifen(WallObject v) { vcYijifen_ = std::move(v); }
  const WallObject& vcLimei() const { return vcLimei_; }
  void setVcLimei(WallObject v) { vcLimei_ = std::move(v); }
  const WallObject& vcGuomo() const { return vcGuomo_; }
  void setVcGuomo(WallObject v) { vcGuomo_ = std::move(v); }
  const WallObject& vcBaiduAdWall() const { return vcBaiduAdWall_; }
  void setVcBaiduAdWall(WallObject v) { vcBaiduAdWall_ = std::move(v); }
  const WallObject& vcWaps() const { return vcWaps_; }
  void setVcWaps(WallObject v) { vcWaps_ = std::move(v); }
  const WallObject& vcLimeiInterstitial() const { return vcLimeiInterstitial_; }
  void setVcLimeiInterstitial(WallObject v) { vcLimeiInterstitial_ = std::move(v); }
  const WallObject& vcWinads() const { return vcWinads_; }
  void setVcWinads(WallObject v) { vcWinads_ = std::move(v); }

  // Fields the page reads back (for its refresh and its tests).
  const std::shared_ptr<ScrollView>& currentScrollView() const { return currentScrollView_; }
  const std::shared_ptr<RefreshControl>& refreshControl() const { return refreshControl_; }
  const std::shared_ptr<View>& topCover() const { return _topCover; }

 private:
  std::shared_ptr<PWKWebViewController> self();
  void openInPlace(const std::string& queryText);
  // Whether the document the web view shows now may use the bridge.
  bool shownPageMayUseBridge(const WebView& webView) const;
  void applyTitle(const std::string& title);

  std::shared_ptr<ScrollView> currentScrollView_;
  std::shared_ptr<RefreshControl> refreshControl_;
  std::shared_ptr<WebView> _webView;
  std::shared_ptr<View> _topCover;

  std::string url_;
  bool wantNavigationBar_ = false;
  bool openNewViewOnLink_ = false;
  bool youmiLoaded_ = false;
  bool dianruLoaded_ = false;
  bool miidiLoaded_ = false;
  bool dianjoyLoaded_ = false;
  WallObject vcDuomob_;
  WallObject vcYijifen_;
  WallObject vcLimei_;
  WallObject vcGuomo_;
  WallObject vcBaiduAdWall_;
  WallObject vcWaps_;
  WallObject vcLimeiInterstitial_;
  WallObject vcWinads_;
};

}  // namespace pwk
