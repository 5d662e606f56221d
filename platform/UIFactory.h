#pragma once

#include <memory>

#include "platform/NavigationHost.h"
#include "platform/View.h"
#include "platform/WebView.h"

namespace pwk {

// Makes the platform's views.
class UIFactory {
 public:
  virtual ~UIFactory() = default;
  virtual std::shared_ptr<View> makeView(Rect frame) = 0;
  virtual std::shared_ptr<WebView> makeWebView(Rect frame) = 0;
  virtual std::shared_ptr<Button> makeButton(Rect frame) = 0;
  // Nothing on systems without a refresh control (see hasRefreshControlClass).
  virtual std::shared_ptr<RefreshControl> makeRefreshControl() = 0;
  virtual bool hasRefreshControlClass() const = 0;
  virtual NavigationHost& navigationHost() = 0;
};

}  // namespace pwk
