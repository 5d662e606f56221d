#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <vector>

#include "platform/Bundle.h"
#include "platform/UIFactory.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/StackWindow.h"

namespace pwk::gtk {

class DesktopWebView;
class EngineViewPool;

// Makes the desktop's views. Every web view after the first shares the first
// one's web process (WebKit's related views): one process per page would cost
// several times the memory for nothing, the pages all coming from one service.
// The app's own screens (which refuse back/forward navigation) hand their
// engine views to a small pool for the next such screen when they go: WebKit
// never gives back all of a destroyed related view, and these screens come and
// go all the time.
class DesktopUIFactory : public UIFactory {
 public:
  DesktopUIFactory(std::shared_ptr<StackWindow> window, std::shared_ptr<const Bundle> bundle);
  ~DesktopUIFactory() override;

  std::shared_ptr<View> makeView(Rect frame) override;
  std::shared_ptr<WebView> makeWebView(Rect frame) override;
  std::shared_ptr<WebView> makeScreenWebView(Rect frame) override;
  std::shared_ptr<Button> makeButton(Rect frame) override;
  std::shared_ptr<RefreshControl> makeRefreshControl() override;
  bool hasRefreshControlClass() const override { return true; }
  NavigationHost& navigationHost() override { return *window_; }
  InterfaceFileView makeViewFromInterfaceFile(const Bundle& bundle, const std::string& name,
                                              const InterfaceActions& actions) override;

  WebKitWebContext* webContext();
  // Engine views idle in the pool, waiting for the next web view.
  std::size_t idleEngineViews() const;

 private:
  WebKitWebView* newEngineView();
  std::shared_ptr<StackWindow> window_;
  std::shared_ptr<const Bundle> bundle_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitSettings> settings_;
  std::vector<std::weak_ptr<DesktopWebView>> webViews_;
  std::shared_ptr<EngineViewPool> pool_;
};

}  // namespace pwk::gtk
