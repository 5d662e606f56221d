#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/OfferWallClients.h"
#include "platform/PullToRefreshView.h"
#include "platform/RepeatedLines.h"
#include "platform/ViewController.h"
#include "platform/WebView.h"
#include "web/PWKCallbackURL.h"

namespace pwk {

class PWKWAPSViewController;
class PWKLimeiViewController;

// A page of the app: one web view showing one address of the service, the
// navigation policy of that web view, and the bridge commands its page sends.
class PWKWebViewController : public ViewController,
                             public WebViewDelegate,
                             public PullToRefreshDelegate,
                             public DomobOfferWallDelegate,
                             public DianRuDelegate,
                             public YijifenWallDelegate,
                             public YijifenInterstitialDelegate,
                             public LimeiAdViewDelegate,
                             public GuoMobWallDelegate,
                             public MiidiDelegate,
                             public BaiduWallDelegate,
                             public WinadsDelegate,
                             public AdwoEventTarget,
                             public PunchBoxDelegate,
                             public DianJoyDelegate {
 public:
  static constexpr int kWebViewTag = 999;
  static constexpr int kPullToRefreshTag = 998;

  PWKWebViewController() = default;
  ~PWKWebViewController() override;

  // Offer walls and interstitials (offerwalls/).
  void preLoadInterstitial(const BridgeParams& params);
  void showInterstitial(const BridgeParams& params);
  void loadOfferWall(const BridgeParams& params);
  void showOfferWall(const BridgeParams& params);

  // What the page answers the ad clients (offerwalls/AdClientAnswers.cpp).
  void domobOfferWallDidStartLoad() override;
  void domobOfferWallDidFinishLoad() override;
  void domobOfferWallDidFailLoad(const std::string& error) override;
  // Domob and Baidu alike.
  void offerWallDidClose() override;
  void yijifenWallDidClose() override;
  void yijifenInterstitialDidShow(bool success) override;
  void yijifenInterstitialDidClose() override;
  void dianruDidSpendScore(bool success) override;
  void dianruDidReceiveScore(int score) override;
  void dianruDidClose() override;
  std::string dianruApplicationKey() override;
  OptionalText dianruUserId() override;
  void miidiDidReceiveToggle(bool on) override;
  void miidiDidFailToggle(const std::string& error) override;
  void miidiOfferWallDidDismiss() override;
  std::string baiduPublisherId() override;
  std::string baiduAppSpec() override;
  std::shared_ptr<ViewController> limeiPresentingViewController() override;
  std::string winadsDeveloperId() override;
  void adwoLoginHandler() override;
  void adwoDismissalHandler() override;
  void adwoPointsConsumedHandler() override;
  void adwoPointsRefreshedHandler() override;
  void adwoSummaryHandler() override;
  void punchboxQueryResult(int coins, const std::string& error) override;
  void punchboxWallDidDismiss() override;
  void punchboxWallWillDismiss() override;
  void punchboxWallDidLoad() override;
  void onDianJobOffwallWillClose();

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
  // A QQ login that the page asked for has ended: on success the page gets
  // the login script for its back URL, if the document it shows now may use
  // the bridge, and only in that document.
  void qqLoginComplete(bool success, const std::string& bkUrl);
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

  // The prepared wall objects, owned until the page comes on screen again.
  const std::shared_ptr<DomobOfferWall>& vcDuomob() const { return vcDuomob_; }
  void setVcDuomob(std::shared_ptr<DomobOfferWall> v) { vcDuomob_ = std::move(v); }
  const std::shared_ptr<YijifenWall>& vcYijifen() const { return vcYijifen_; }
  void setVcYijifen(std::shared_ptr<YijifenWall> v) { vcYijifen_ = std::move(v); }
  const std::shared_ptr<PWKLimeiViewController>& vcLimei() const { return vcLimei_; }
  void setVcLimei(std::shared_ptr<PWKLimeiViewController> v) { vcLimei_ = std::move(v); }
  const std::shared_ptr<GuoMobWall>& vcGuomo() const { return vcGuomo_; }
  void setVcGuomo(std::shared_ptr<GuoMobWall> v) { vcGuomo_ = std::move(v); }
  const std::shared_ptr<BaiduWall>& vcBaiduAdWall() const { return vcBaiduAdWall_; }
  void setVcBaiduAdWall(std::shared_ptr<BaiduWall> v) { vcBaiduAdWall_ = std::move(v); }
  const std::shared_ptr<PWKWAPSViewController>& vcWaps() const { return vcWaps_; }
  void setVcWaps(std::shared_ptr<PWKWAPSViewController> v) { vcWaps_ = std::move(v); }
  const std::shared_ptr<LimeiAdView>& vcLimeiInterstitial() const { return vcLimeiInterstitial_; }
  void setVcLimeiInterstitial(std::shared_ptr<LimeiAdView> v) { vcLimeiInterstitial_ = std::move(v); }
  const std::shared_ptr<WinadsWall>& vcWinads() const { return vcWinads_; }
  void setVcWinads(std::shared_ptr<WinadsWall> v) { vcWinads_ = std::move(v); }

  // Fields the page reads back (for its refresh and its tests).
  const std::shared_ptr<ScrollView>& currentScrollView() const { return currentScrollView_; }
  const std::shared_ptr<RefreshControl>& refreshControl() const { return refreshControl_; }
  const std::shared_ptr<View>& topCover() const { return _topCover; }

 private:
  std::shared_ptr<PWKWebViewController> self();
  void openInPlace(const std::string& queryText);
  // Whether the document the web view shows now may use the bridge.
  bool shownPageMayUseBridge(const WebView& webView) const;
  // For a script that carries what no other page may get: the check, made in the
  // page as the script runs, that it runs in the document shown now; nothing
  // when that document may not use the bridge.
  std::optional<std::string> shownDocumentCondition(const WebView& webView) const;
  void applyTitle(const std::string& title);
  // Shows the navigation bar, not animated: how most walls' close reports end.
  void showNavigationBarAfterWall();
  // Hides or shows the bar while this page is the one on top of its stack.
  void setNavigationBarHiddenOnTop(bool hidden, bool animated);
  // A refusal of what the page asked: a page can ask as often as it likes.
  void logRefusal(const std::string& line);

  std::shared_ptr<ScrollView> currentScrollView_;
  std::shared_ptr<RefreshControl> refreshControl_;
  std::shared_ptr<WebView> _webView;
  std::shared_ptr<View> _topCover;

  std::unique_ptr<RepeatedLines> refusals_;

  std::string url_;
  bool wantNavigationBar_ = false;
  bool openNewViewOnLink_ = false;
  bool youmiLoaded_ = false;
  bool dianruLoaded_ = false;
  bool miidiLoaded_ = false;
  bool dianjoyLoaded_ = false;
  std::shared_ptr<DomobOfferWall> vcDuomob_;
  std::shared_ptr<YijifenWall> vcYijifen_;
  std::shared_ptr<PWKLimeiViewController> vcLimei_;
  std::shared_ptr<GuoMobWall> vcGuomo_;
  std::shared_ptr<BaiduWall> vcBaiduAdWall_;
  std::shared_ptr<PWKWAPSViewController> vcWaps_;
  std::shared_ptr<LimeiAdView> vcLimeiInterstitial_;
  std::shared_ptr<WinadsWall> vcWinads_;
};

}  // namespace pwk
