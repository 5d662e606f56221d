#include "platform/gtk/FileUserDefaults.h"

namespace pwk::gtk {

FileUserDefaults::FileUserDefaults() : store_(userConfigFolder() + "/pellowick/defaults.json") {}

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
  return it->get<double>();
}

bool FileUserDefaults::setString(const std::string& key, const std::string& value) {
  return store_.update([&](nlohmann::json& values) { values[key] = value; });
}

bool FileUserDefaults::setDouble(const std::string& key, double value) {
  return store_.update([&](nlohmann::json& values) { values[key] = value; });
}

void FileUserDefaults::removeObjectForKey(const std::string& key) {
  store_.update([&](nlohmann::json& values) { values.erase(key); });
}

}  // namespace pwk::gtk
