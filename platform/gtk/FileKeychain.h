#pragma once

#include <memory>
#include <string>

#include "platform/Keychain.h"
#include "platform/gtk/JsonFileStore.h"

namespace pwk::gtk {

// The keychain as an owner-only file under the user's data folder:
// {"service": {"account": "password"}}.
class FileKeychain : public Keychain {
 public:
  // The default place: $XDG_DATA_HOME/pellowick/keychain.json.
  static std::string defaultPath();
  FileKeychain(std::string path, std::shared_ptr<Log> log)
      : store_(std::move(path), std::move(log), JsonFileStore::Shape::ObjectsOfTexts) {}

  std::optional<std::string> passwordForService(const std::string& service,
                                                const std::string& account) override;
  void setWhatALossMeans(std::string text) override { store_.setWhatALossMeans(std::move(text)); }
  StoreWrite setPassword(const std::string& password, const std::string& service,
                         const std::string& account) override;

 private:
  JsonFileStore store_;
};

}  // namespace pwk::gtk
