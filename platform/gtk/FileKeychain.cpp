/*
 * Keeps passwords in a JSON store nested by service, then account. Each call goes through the
 * store, with no copy kept here.
 */
#include "platform/gtk/FileKeychain.h"

namespace pwk::gtk {

std::string FileKeychain::defaultPath() { return userDataFolder() + "/pellowick/keychain.json"; }

std::optional<std::string> FileKeychain::passwordForService(const std::string& service,
                                                            const std::string& account) {
  auto items = store_.load();
  auto s = items.find(service);
  if (s == items.end() || !s->is_object()) return std::nullopt;
  auto a = s->find(account);
  if (a == s->end() || !a->is_string()) return std::nullopt;
  auto password = a->get<std::string>();
  // An empty stored password reads as none.
  if (password.empty()) return std::nullopt;
  return password;
}

StoreWrite FileKeychain::setPassword(const std::string& password, const std::string& service,
                                     const std::string& account) {
  return store_.update([&](nlohmann::json& items) {
    auto& s = items[service];
    // A service entry that is not an object is replaced, dropping whatever it held.
    if (!s.is_object()) s = nlohmann::json::object();
    s[account] = password;
  });
}

}  // namespace pwk::gtk
