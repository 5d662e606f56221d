#include "platform/gtk/DesktopPlatform.h"

#include "platform/gtk/AppTextLanguage.h"
#include "platform/gtk/DesktopDevice.h"
#include "platform/gtk/DesktopSystemServices.h"
#include "platform/gtk/FileKeychain.h"
#include "platform/gtk/FileUserDefaults.h"
#include "platform/gtk/GlibClock.h"
#include "platform/gtk/GlibDispatch.h"
#include "platform/gtk/GlibLog.h"
#include "platform/gtk/NetworkReachability.h"
#include "platform/gtk/SoupURLLoader.h"
#include "platform/gtk/WindowStatusOverlay.h"

namespace pwk::gtk {

DesktopPlatform::DesktopPlatform(GtkApplication* app)
    : bundle_(std::make_shared<FolderBundle>(FolderBundle::locate())),
      window_(std::make_shared<StackWindow>(app, bundle_)),
      ui_(std::make_shared<DesktopUIFactory>(window_, bundle_)),
      network_(std::make_shared<NetworkStatusSource>()),
      statistics_(std::make_shared<StatisticsReporterStandIn>()) {
  setAppTextLanguage();
  auto main = std::make_shared<GlibMainQueue>();
  alerts_ = std::make_shared<DialogAlerts>(window_, bundle_, main);
  auto& p = platform_;
  p.main = main;
  global_ = std::make_shared<DrainableGlobalQueue>(std::make_shared<GlibGlobalQueue>());
  p.global = global_;
  p.log = std::make_shared<GlibLog>();
  p.bundle = bundle_;
  p.keychain = std::make_shared<FileKeychain>(FileKeychain::defaultPath(), p.log);
  p.defaults = std::make_shared<FileUserDefaults>(FileUserDefaults::defaultPath(), p.log);
  std::weak_ptr<StackWindow> weakWindow = window_;
  p.device = std::make_shared<DesktopDevice>([weakWindow] {
    auto window = weakWindow.lock();
    return window ? window->contentSize()
                  : Rect{0, 0, StackWindow::kDefaultWidth, StackWindow::kDefaultHeight};
  });
  p.clock = std::make_shared<GlibClock>();
  p.ui = ui_;
  p.alerts = alerts_;
  p.pasteboard = std::make_shared<ClipboardPasteboard>();
  p.urlOpener = std::make_shared<ShowURIOpener>([weakWindow]() -> GtkWindow* {
    auto window = weakWindow.lock();
    return window ? window->window() : nullptr;
  });
  p.sounds = std::make_shared<SilentSoundPlayer>();
  p.messageComposer = std::make_shared<UnavailableMessageComposer>(main);
  p.urlLoader = std::make_shared<SoupURLLoader>(main);
  p.reachability = std::make_shared<NetworkReachability>(network_, p.notifications, main);
  p.statistics = statistics_;

  // Status texts over the window (QQ login).
  statusOverlay_ = std::make_shared<WindowStatusOverlay>(main, window_);
  p.statusOverlay = statusOverlay_;
  // QQ and WeChat have no Linux clients: their stand-ins show their screens
  // in this window, and their return URLs come back through the URL entry,
  // as a URL handed over by a second `pellowick <url>` does. Nothing here
  // reads their record of calls, which would hold every QQ token: none is kept.
  qqAndWeixin_ = installStandInQQAndWeixin(p, false);

  // Offer walls and interstitials: no client has a Linux version; the
  // stand-ins show their screens through this platform. Nothing here reads
  // their record of calls, so they keep none.
  walls_ = installStandInOfferWalls(p, false);
}

DesktopPlatform::~DesktopPlatform() = default;

}  // namespace pwk::gtk
