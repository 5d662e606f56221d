#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/AddressReading.h"
#include "platform/Platform.h"

namespace pwk {

class PWKUser;
class PWKReachabilityWatcher;
class PWKWeixinHandler;

// The running process: the platform it runs on and every process-wide object of
// the app. Making a Process installs it as the current one; a test starts from a
// fresh process by making a new one.
class Process {
 public:
  explicit Process(Platform platform);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  static Process& current();
  Platform& platform() { return platform_; }

  // Made on first use by PWKUser::sharedUser and never released.
  std::shared_ptr<PWKUser> sharedUser;
  // Made on first use by PWKReachabilityWatcher::sharedWatcher.
  std::shared_ptr<PWKReachabilityWatcher> sharedWatcher;
  // Made on first use by PWKWeixinHandler::sharedHandler and never released.
  std::shared_ptr<PWKWeixinHandler> sharedHandler;
  // The OS version as a number, fixed when the user object is made.
  float systemVersion = 0;
  // The user id of the latest offer-wall request; "" at start.
  std::optional<std::string> gOfferWallUserId = std::string();
  // Made by the first Yijifen interstitial preparation that has a frame for the
  // orientation; never replaced.
  std::shared_ptr<YijifenInterstitial> gYijifenInterstitial;
  // What the outside clients keep alive while it is on screen, until the
  // person closes it, whoever else lets go of it meanwhile.
  std::vector<std::shared_ptr<void>> shownByClients;
  // The engine's readings of the service's origin and of the bundle folder,
  // taken at the first decision on who may use the bridge: neither changes
  // while the process runs, and the folder's reading goes to the disk.
  std::optional<AddressReading> serviceReading;
  std::optional<AddressReading> bundleReading;

 private:
  Platform platform_;
  Process* previous_;
};

// Shorthand for the current process's platform.
inline Platform& platform() { return Process::current().platform(); }

}  // namespace pwk
