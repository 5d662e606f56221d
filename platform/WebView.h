#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/AddressReading.h"
#include "platform/URLRequest.h"
#include "platform/View.h"

namespace pwk {

// The engine's own navigation types, in this order.
enum class NavigationType {
  LinkClicked = 0,
  FormSubmitted = 1,
  BackForward = 2,
  Reload = 3,
  FormResubmitted = 4,
  Other = 5,
};

class WebView;

class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  // Asked before every navigation, a frame's included (the engine does not say
  // which frame asks), and before a page's request for a new window; false
  // refuses it. A new window is never opened, and a request for one that is
  // let through is not loaded in its place either: only the page itself may
  // start a load under the document it shows.
  virtual bool webViewShouldStartLoadWithRequest(WebView& webView, const URLRequest& request,
                                                 NavigationType type) = 0;
  virtual void webViewDidStartLoad(WebView& webView) = 0;
  virtual void webViewDidFinishLoad(WebView& webView) = 0;
  virtual void webViewDidFailLoadWithError(WebView& webView, const Error& error) = 0;
};

// A web view showing one page at a time. Its scroll view is one of its subviews.
class WebView : public View {
 public:
  using ScriptCompletion = std::function<void(const std::string& result)>;

  explicit WebView(Rect frame, std::shared_ptr<ScrollView> scrollView)
      : View(frame), scrollView_(std::move(scrollView)) {
    addSubview(scrollView_);
  }

  virtual void loadRequest(const URLRequest& request) = 0;
  // baseURL resolves the page's relative references.
  virtual void loadHTMLString(const std::string& html, const std::string& baseURL) = 0;
  // Runs the script in the page. The completion (optional) gets the result as
  // text: "" when the result is not text or the script throws.
  virtual void evaluateJavaScript(const std::string& script, ScriptCompletion completion) = 0;
  // Reloads the page shown now.
  virtual void reload() = 0;
  // The address of the document shown now: the last one whose load committed
  // (for an HTML string, its base address), never one still loading; "" before any.
  virtual std::string mainDocumentURL() const = 0;
  // The engine's own reading of an address.
  virtual AddressReading readAddress(const std::string& address) const = 0;

  void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
  std::shared_ptr<ScrollView> scrollView() const { return scrollView_; }

 private:
  std::weak_ptr<WebViewDelegate> delegate_;
  std::shared_ptr<ScrollView> scrollView_;
};

}  // namespace pwk
