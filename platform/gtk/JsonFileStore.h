#pragma once

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/Log.h"
#include "platform/StoreWrite.h"
#include "platform/gtk/AtomicFile.h"

namespace pwk::gtk {

// One JSON object kept in an owner-only file. A file that cannot be used (not a
// small regular file, unreadable, or not a JSON object) counts as empty and is
// set aside, so that the next write starts clean and the damaged copy stays for
// whoever wants to look at it; the log tells where, why, and what that costs
// the person. Opening a store clears away the temporary files of writes that
// died before they were done.
class JsonFileStore {
 public:
  // whatALossMeans: what follows for the person when the file's content is
  // lost to a fresh store, for that log line.
  JsonFileStore(std::string path, std::shared_ptr<Log> log, std::string whatALossMeans)
      : file_(std::move(path)), log_(std::move(log)), whatALossMeans_(std::move(whatALossMeans)) {
    file_.removeStaleTemporaries();
  }

  nlohmann::json load();
  StoreWrite save(const nlohmann::json& object);
  // Loads, lets `change` edit the object, saves; one caller at a time.
  template <class Fn>
  StoreWrite update(Fn change) {
    std::lock_guard lock(mutex_);
    auto object = loadLocked();
    change(object);
    return file_.replace(serialize(object));
  }
  const std::string& path() const { return file_.path(); }

 private:
  static std::string serialize(const nlohmann::json& object);
  nlohmann::json loadLocked();
  void setAside(const std::string& why);
  AtomicFile file_;
  std::shared_ptr<Log> log_;
  std::string whatALossMeans_;
  std::mutex mutex_;
};

// $XDG_DATA_HOME or $XDG_CONFIG_HOME with their standard fallbacks, read afresh
// on every call (GLib keeps the first value it saw for the whole process).
std::string userDataFolder();
std::string userConfigFolder();

}  // namespace pwk::gtk
