#pragma once

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/Log.h"
#include "platform/StoreWrite.h"
#include "platform/gtk/AtomicFile.h"

namespace pwk::gtk {

// One JSON object kept in an owner-only file, holding only the shape the app
// writes there. A file that is no store of that shape (not a small regular
// file, not JSON, nested deeper or holding another type of value) counts as
// empty and is set aside, so that the next write starts clean and the damaged
// copy stays for whoever wants to look at it; the log tells where, why, and
// what that costs the person. A file that cannot be read now (no permission,
// no descriptor left, an I/O error) may be a good store all the same: it is
// told and left as it is, and this store writes nothing there for the rest of
// the run. Opening a store clears away the temporary files of writes that died
// before they were done.
class JsonFileStore {
 public:
  enum class Shape {
    ObjectsOfTexts,  // {"service": {"account": "text"}}
    TextsOrNumbers,  // {"key": "text" or number}
  };

  JsonFileStore(std::string path, std::shared_ptr<Log> log, Shape shape)
      : file_(std::move(path)), log_(std::move(log)), shape_(shape) {
    file_.removeStaleTemporaries();
  }

  // What follows for the person when the file's content is lost to a fresh
  // store, for that log line: the app knows what it keeps here.
  void setWhatALossMeans(std::string text) {
    std::lock_guard lock(mutex_);
    whatALossMeans_ = std::move(text);
  }

  nlohmann::json load();
  // Loads, lets `change` edit the object, saves; one caller at a time.
  template <class Fn>
  StoreWrite update(Fn change) {
    std::lock_guard lock(mutex_);
    auto object = loadLocked();
    if (!heldBack_.empty()) return StoreWrite::failed(file_.path() + ": " + heldBack_);
    change(object);
    return file_.replace(serialize(object));
  }
  const std::string& path() const { return file_.path(); }

 private:
  static std::string serialize(const nlohmann::json& object);
  nlohmann::json loadLocked();
  // Sets the damaged file aside; whether it has since been replaced by
  // another process's, to be read afresh.
  bool setAside(const AtomicFile::Content& damaged);
  void hold(const std::string& why);
  void tell(const std::string& line);

  AtomicFile file_;
  std::shared_ptr<Log> log_;
  Shape shape_;
  std::string whatALossMeans_;
  // Why this run must not write the file; "" while it may.
  std::string heldBack_;
  // The last line told, so that a state met at every read is told once.
  std::string told_;
  std::mutex mutex_;
};

// $XDG_DATA_HOME or $XDG_CONFIG_HOME with their standard fallbacks, read afresh
// on every call (GLib keeps the first value it saw for the whole process).
std::string userDataFolder();
std::string userConfigFolder();

}  // namespace pwk::gtk
