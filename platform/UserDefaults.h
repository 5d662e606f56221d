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
};

}  // namespace pwk
