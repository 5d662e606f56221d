#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/Platform.h"
#include "platform/gtk/DesktopUIFactory.h"
#include "platform/gtk/DialogAlerts.h"
#include "platform/gtk/DrainableGlobalQueue.h"
#include "platform/gtk/FolderBundle.h"
#include "platform/gtk/NetworkStatusSource.h"
#include "platform/gtk/StackWindow.h"
#include "platform/gtk/WindowStatusOverlay.h"
#include "standins/OfferWallStandIns.h"
#include "standins/StandInQQAndWeixin.h"
#include "standins/StatisticsReporterStandIn.h"

namespace pwk::gtk {

// Every platform interface on the desktop, with the stand-ins of the outside
// client packages, around one window. Make it on the main thread after GTK is
// initialised.
class DesktopPlatform {
 public:
  // app: the application the window belongs to; may be null.
  explicit DesktopPlatform(GtkApplication* app);
  ~DesktopPlatform();
  DesktopPlatform(const DesktopPlatform&) = delete;
  DesktopPlatform& operator=(const DesktopPlatform&) = delete;

  const Platform& platform() const { return platform_; }
  StackWindow& window() { return *window_; }
  DesktopUIFactory& ui() { return *ui_; }
  DialogAlerts& alerts() { return *alerts_; }
  NetworkStatusSource& network() { return *network_; }
  FolderBundle& bundle() { return *bundle_; }
  StatisticsReporterStandIn& statistics() { return *statistics_; }
  DrainableGlobalQueue& global() { return *global_; }
  WindowStatusOverlay& statusOverlay() { return *statusOverlay_; }
  // QQ and WeChat: the stand-ins the app runs on.
  const StandInQQAndWeixin& qqAndWeixin() const { return qqAndWeixin_; }
  // Offer walls and interstitials: the stand-ins the app runs on.
  const StandInOfferWalls& walls() const { return walls_; }

 private:
  std::shared_ptr<FolderBundle> bundle_;
  std::shared_ptr<StackWindow> window_;
  std::shared_ptr<DesktopUIFactory> ui_;
  std::shared_ptr<DialogAlerts> alerts_;
  std::shared_ptr<NetworkStatusSource> network_;
  std::shared_ptr<StatisticsReporterStandIn> statistics_;
  std::shared_ptr<DrainableGlobalQueue> global_;
  std::shared_ptr<WindowStatusOverlay> statusOverlay_;
  StandInQQAndWeixin qqAndWeixin_;
  Platform platform_;
  StandInOfferWalls walls_;
};

}  // namespace pwk::gtk
