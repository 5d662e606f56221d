#pragma once

#include <optional>
#include <string>

#include "platform/StoreWrite.h"

namespace pwk {

// Small persistent settings of the app, by key.
class UserDefaults {
 public:
  virtual ~UserDefaults() = default;
  // Whether anything is stored under the key, of whatever type: the getters
  // below give nothing both for no value and for a value of another type.
  virtual bool hasObjectForKey(const std::string& key) = 0;
  virtual std::optional<std::string> stringForKey(const std::string& key) = 0;
  virtual std::optional<double> doubleForKey(const std::string& key) = 0;
  // Each write is kept whole or not at all.
  virtual StoreWrite setString(const std::string& key, const std::string& value) = 0;
  virtual StoreWrite setDouble(const std::string& key, double value) = 0;
  virtual StoreWrite removeObjectForKey(const std::string& key) = 0;
  virtual void synchronize() = 0;
  // What it costs the person when the store's content is lost (a damaged
  // store set aside for a fresh one), for the platform's line that tells of
  // it: the app knows what it keeps there. A store that never loses its
  // content has nothing to tell.
  virtual void setWhatALossMeans(std::string /*text*/) {}
};

}  // namespace pwk
