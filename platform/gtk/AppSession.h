#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "app/Process.h"
#include "platform/Application.h"
#include "platform/gtk/DesktopPlatform.h"
#include "platform/gtk/WindowActivity.h"

namespace pwk::gtk {

// One run of the app on the desktop: the platform, the process on it and the
// app delegate, with the window's activity reported to the delegate.
class AppSession {
 public:
  using MakeDelegate = std::function<std::shared_ptr<ApplicationDelegate>()>;

  // app may be null (an app run inside a test).
  AppSession(GtkApplication* app, MakeDelegate makeDelegate);
  // Tells the delegate the app terminates, then releases the app before its
  // platform.
  ~AppSession();
  AppSession(const AppSession&) = delete;
  AppSession& operator=(const AppSession&) = delete;

  // Makes the delegate and lets it finish launching; later calls only bring
  // the window forward.
  void launch();
  // A URL the app was asked to open (a return URL from another app).
  void openURL(const std::string& url);

  DesktopPlatform& platform() { return *platform_; }
  Process& process() { return *process_; }
  std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
  bool isLaunched() const { return delegate_ != nullptr; }
  // Whether the delegate was last told that the app became active (rather
  // than that it went to the background).
  bool isActive() const { return activity_ && activity_->isActive(); }

 private:
  MakeDelegate makeDelegate_;
  std::unique_ptr<DesktopPlatform> platform_;
  std::unique_ptr<Process> process_;
  std::shared_ptr<ApplicationDelegate> delegate_;
  std::unique_ptr<WindowActivity> activity_;
};

}  // namespace pwk::gtk
