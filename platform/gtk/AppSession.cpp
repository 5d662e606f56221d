#include "platform/gtk/AppSession.h"

namespace pwk::gtk {

AppSession::AppSession(GtkApplication* app, MakeDelegate makeDelegate)
    : makeDelegate_(std::move(makeDelegate)),
      platform_(std::make_unique<DesktopPlatform>(app)),
      process_(std::make_unique<Process>(platform_->platform())) {}

AppSession::~AppSession() {
  if (delegate_) delegate_->applicationWillTerminate();
  activity_.reset();
  delegate_.reset();
  // A background task may be blocked waiting for the main thread, which no
  // longer runs: the worker pool is left to the process's exit rather than
  // joined here, where that wait would never end.
  static std::vector<std::shared_ptr<GlobalQueue>> unjoined;
  unjoined.push_back(platform_->platform().global);
  process_.reset();
  platform_.reset();
}

void AppSession::launch() {
  if (delegate_) {
    platform_->window().showWindow();
    return;
  }
  delegate_ = makeDelegate_();
  if (!delegate_) return;
  activity_ = std::make_unique<WindowActivity>(platform_->window().window(), delegate_);
  delegate_->applicationDidFinishLaunchingWithOptions();
}

void AppSession::openURL(const std::string& url) {
  launch();
  // The delegate's newer entry, the one that also hears which app sent the
  // URL; the desktop cannot tell, so that is "".
  if (delegate_) delegate_->applicationOpenURLSourceApplicationAnnotation(url, "");
}

}  // namespace pwk::gtk
