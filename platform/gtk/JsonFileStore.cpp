#include "platform/gtk/JsonFileStore.h"

#include <glib.h>

#include <cstdlib>

namespace pwk::gtk {

nlohmann::json JsonFileStore::load() {
  std::lock_guard lock(mutex_);
  return loadLocked();
}

StoreWrite JsonFileStore::save(const nlohmann::json& object) {
  std::lock_guard lock(mutex_);
  return file_.replace(serialize(object));
}

// Text that is not UTF-8 must not make a write throw: it is stored with
// replacement characters instead.
std::string JsonFileStore::serialize(const nlohmann::json& object) {
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json JsonFileStore::loadLocked() {
  auto content = file_.read();
  if (content.text) {
    auto parsed = nlohmann::json::parse(*content.text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_object()) return parsed;
    setAside("not a JSON object");
  } else if (!content.unusable.empty()) {
    setAside(content.unusable);
  }
  return nlohmann::json::object();
}

// The line names the file and never quotes it: a keychain holds secrets.
void JsonFileStore::setAside(const std::string& why) {
  std::string whyNot;
  const auto aside = file_.setAside(whyNot);
  const std::string what =
      aside ? file_.path() + " set aside as " + *aside + ": " + why
            : file_.path() + " cannot be used (" + why + ") nor set aside (" + whyNot + ")";
  log_->write(what + "; a fresh store takes its place: " + whatALossMeans_);
}

namespace {
std::string xdgFolder(const char* variable, const char* homeFallback) {
  const char* value = std::getenv(variable);
  // XDG base directories must be absolute: a relative one is ignored.
  if (value && value[0] == '/') return value;
  return std::string(g_get_home_dir()) + "/" + homeFallback;
}
}  // namespace

std::string userDataFolder() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }
std::string userConfigFolder() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

}  // namespace pwk::gtk
