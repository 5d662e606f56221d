#pragma once

#include <optional>
#include <string>

#include "platform/StoreWrite.h"

namespace pwk {

// One generic password per (service, account).
class Keychain {
 public:
  virtual ~Keychain() = default;
  // Nothing when there is no item, the item is empty or the read fails.
  virtual std::optional<std::string> passwordForService(const std::string& service,
                                                        const std::string& account) = 0;
  // What it costs the person when the store's content is lost (a damaged
  // store set aside for a fresh one), for the platform's line that tells of
  // it: the app knows what it keeps there. A store that never loses its
  // content has nothing to tell.
  virtual void setWhatALossMeans(std::string /*text*/) {}
  // Replaces any item of the same service and account.
  virtual StoreWrite setPassword(const std::string& password, const std::string& service,
                                 const std::string& account) = 0;
};

}  // namespace pwk
