#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/gtk/AtomicFile.h"

namespace pwk::gtk {

// One JSON object kept in an owner-only file. A file that is not a JSON object
// counts as empty and is set aside, so that the next write starts clean and the
// damaged copy stays for whoever wants to look at it. Opening a store clears
// away the temporary files of writes that died before they were done.
class JsonFileStore {
 public:
  explicit JsonFileStore(std::string path) : file_(std::move(path)) { file_.removeStaleTemporaries(); }

  nlohmann::json load();
  bool save(const nlohmann::json& object);
  // Loads, lets `change` edit the object, saves; one caller at a time.
  template <class Fn>
  bool update(Fn change) {
    std::lock_guard lock(mutex_);
    auto object = loadLocked();
    change(object);
    return file_.replace(serialize(object));
  }
  const std::string& path() const { return file_.path(); }

 private:
  static std::string serialize(const nlohmann::json& object);
  nlohmann::json loadLocked();
  AtomicFile file_;
  std::mutex mutex_;
};

// $XDG_DATA_HOME or $XDG_CONFIG_HOME with their standard fallbacks, read afresh
// on every call (GLib keeps the first value it saw for the whole process).
std::string userDataFolder();
std::string userConfigFolder();

}  // namespace pwk::gtk
