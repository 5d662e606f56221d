#pragma once

#include <optional>
#include <string>

namespace pwk {

// Small persistent settings of the app, by key.
class UserDefaults {
 public:
  virtual ~UserDefaults() = default;
  virtual std::optional<std::string> stringForKey(const std::string& key) = 0;
  virtual std::optional<double> doubleForKey(const std::string& key) = 0;
  // Each write is kept whole or not at all; false when it was not kept.
  virtual bool setString(const std::string& key, const std::string& value) = 0;
  virtual bool setDouble(const std::string& key, double value) = 0;
  virtual void removeObjectForKey(const std::string& key) = 0;
  virtual void synchronize() = 0;
};

}  // namespace pwk
