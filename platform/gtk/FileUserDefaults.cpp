/*
 * Maps each default key to a string or number in a JSON store. Reads load the whole store and pick
 * one key. Writes go through the store's update and return its StoreWrite result.
 */
#include "platform/gtk/FileUserDefaults.h"

#include <cmath>

namespace pwk::gtk {

std::string FileUserDefaults::defaultPath() { return userConfigFolder() + "/pellowick/defaults.json"; }

// True for a key of any JSON type, even one that stringForKey and doubleForKey both reject.
bool FileUserDefaults::hasObjectForKey(const std::string& key) { return store_.load().contains(key); }

std::optional<std::string> FileUserDefaults::stringForKey(const std::string& key) {
  auto values = store_.load();
  auto it = values.find(key);
  if (it == values.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<double> FileUserDefaults::doubleForKey(const std::string& key) {
  auto values = store_.load();
  auto it = values.find(key);
  if (it == values.end() || !it->is_number()) return std::nullopt;
  // A whole number in the file also reads here as a double.
  return it->get<double>();
}

StoreWrite FileUserDefaults::setString(const std::string& key, const std::string& value) {
  return store_.update([&](nlohmann::json& values) { values[key] = value; });
}

StoreWrite FileUserDefaults::setDouble(const std::string& key, double value) {
  // JSON has no such number: written, it would read back as no store of ours.
  if (!std::isfinite(value)) return StoreWrite::failed(store_.path() + ": no finite number to keep");
  return store_.update([&](nlohmann::json& values) { values[key] = value; });
}

StoreWrite FileUserDefaults::removeObjectForKey(const std::string& key) {
  // An absent key leaves the values as they were.
  return store_.update([&](nlohmann::json& values) { values.erase(key); });
}

}  // namespace pwk::gtk
