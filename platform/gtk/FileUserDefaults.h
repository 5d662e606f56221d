#pragma once

#include <memory>
#include <string>

#include "platform/UserDefaults.h"
#include "platform/gtk/JsonFileStore.h"

namespace pwk::gtk {

// The user defaults as an owner-only JSON file under the user's config folder.
// Every change is written through at once, so synchronize() has nothing left
// to do and a crash loses nothing that was set.
class FileUserDefaults : public UserDefaults {
 public:
  // The default place: $XDG_CONFIG_HOME/pellowick/defaults.json.
  static std::string defaultPath();
  FileUserDefaults(std::string path, std::shared_ptr<Log> log)
      : store_(std::move(path), std::move(log), JsonFileStore::Shape::TextsOrNumbers) {}

  bool hasObjectForKey(const std::string& key) override;
  std::optional<std::string> stringForKey(const std::string& key) override;
  std::optional<double> doubleForKey(const std::string& key) override;
  StoreWrite setString(const std::string& key, const std::string& value) override;
  StoreWrite setDouble(const std::string& key, double value) override;
  StoreWrite removeObjectForKey(const std::string& key) override;
  void synchronize() override {}
  void setWhatALossMeans(std::string text) override { store_.setWhatALossMeans(std::move(text)); }

 private:
  JsonFileStore store_;
};

}  // namespace pwk::gtk
