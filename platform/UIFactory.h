#pragma once

#include <memory>
#include <string>

#include "platform/Bundle.h"
#include "platform/InterfaceFile.h"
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
  // A web view for a screen of the app's own that shows only its own page and
  // takes no back/forward navigation: it may come with an engine view that an
  // earlier such screen used, that screen's history included.
  virtual std::shared_ptr<WebView> makeScreenWebView(Rect frame) { return makeWebView(frame); }
  virtual std::shared_ptr<Button> makeButton(Rect frame) = 0;
  // Nothing on systems without a refresh control (see hasRefreshControlClass).
  virtual std::shared_ptr<RefreshControl> makeRefreshControl() = 0;
  virtual bool hasRefreshControlClass() const = 0;
  virtual NavigationHost& navigationHost() = 0;
  // A screen's view from the interface file `name`.ui of `bundle`, each signal
  // of the file connected to the action its handler names. Either everything
  // is connected or nothing is made (and `error` says why).
  virtual InterfaceFileView makeViewFromInterfaceFile(const Bundle& bundle, const std::string& name,
                                                      const InterfaceActions& actions) = 0;
};

}  // namespace pwk
