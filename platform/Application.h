#pragma once

#include <functional>
#include <memory>
#include <string>

namespace pwk {

class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual bool applicationDidFinishLaunchingWithOptions() = 0;
  virtual void applicationWillResignActive() = 0;
  virtual void applicationDidEnterBackground() = 0;
  virtual void applicationWillEnterForeground() = 0;
  virtual void applicationDidBecomeActive() = 0;
  virtual void applicationWillTerminate() = 0;
  virtual bool applicationOpenURLSourceApplicationAnnotation(const std::string& url,
                                                             const std::string& sourceApplication) = 0;
  virtual bool applicationHandleOpenURL(const std::string& url) = 0;
};

// Runs the platform's application loop with a delegate made by makeDelegate
// once the platform is up. Returns the process's exit status.
int UIApplicationMain(int argc, char** argv,
                      std::function<std::shared_ptr<ApplicationDelegate>()> makeDelegate);

}  // namespace pwk
