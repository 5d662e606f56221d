#include "platform/gtk/AppSession.h"

#include <vector>

namespace pwk::gtk {

AppSession::AppSession(GtkApplication* app, MakeDelegate makeDelegate)
    : makeDelegate_(std::move(makeDelegate)),
      platform_(std::make_unique<DesktopPlatform>(app)),
      process_(std::make_unique<Process>(platform_->platform())) {}

namespace {
// How long quitting waits for background work (an update fetch) to finish.
constexpr double kDrainSeconds = 5;
}  // namespace

AppSession::~AppSession() {
  if (delegate_) delegate_->applicationWillTerminate();
  activity_.reset();
  // Background work may wait for the main thread or hold the delegate: let it
  // finish while the main loop still runs, so that the delegate, the window
  // and the pages are released here, on the main thread.
  auto& global = platform_->global();
  gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(kDrainSeconds * G_USEC_PER_SEC);
  while (!global.idle() && g_get_monotonic_time() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  bool drained = global.idle();
  if (drained) {
    delegate_.reset();
  } else {
    // Still running: it must not be the one to release the app, nor find
    // the process gone. Both stay until the process exits.
    static std::vector<std::shared_ptr<void>> kept;
    kept.push_back(delegate_);
    kept.push_back(std::shared_ptr<Process>(std::move(process_)));
    kept.push_back(platform_->platform().global);
  }
  delegate_.reset();
  process_.reset();
  if (drained) {
    platform_.reset();
  } else {
    // Never freed, as the work still running may reach it, but held where a
    // leak check still finds it: a quit during a slow update fetch is no leak.
    static auto* abandoned = new std::vector<std::unique_ptr<DesktopPlatform>>;
    abandoned->push_back(std::move(platform_));
  }
}

void AppSession::launch() {
  if (delegate_) {
    platform_->window().showWindow();
    return;
  }
  delegate_ = makeDelegate_();
  if (!delegate_) return;
  if (auto& entry = process_->platform().urlEntry) entry->setDelegate(delegate_);
  activity_ = std::make_unique<WindowActivity>(platform_->window().window(), delegate_);
  delegate_->applicationDidFinishLaunchingWithOptions();
}

void AppSession::openURL(const std::string& url) {
  launch();
  // The one way in for URLs of other apps; the desktop cannot tell which app
  // sent this one, so that is "".
  if (auto& entry = process_->platform().urlEntry) entry->openURL(url, "");
}

}  // namespace pwk::gtk
