/*
 * Saves and loads the QQ session split across the keychain and the user defaults, tying its parts
 * together with one UUID tag per sign-in. save writes the parts in a fixed order and returns the
 * first StoreWrite that fails. load goes from the expiry, to the tags, to the values, and raises
 * the state only as each check passes.
 */
#include "user/QQSessionStore.h"

#include <cmath>

#include "user/PWKUser.h"

namespace pwk {

StoreWrite QQSessionStore::save(const std::string& accessToken, const std::string& openId,
                                std::optional<double> expirationDate) {
  // A fresh tag on every save, so no two sign-ins share one.
  const auto tag = makeUUIDString();
  if (!tag) return StoreWrite::failed("no tag for the sign-in could be made");
  auto write = keychain_.setPassword(*tag, PWKUser::kKeychainService, kTagAccount);
  if (!write) return write;
  // At this point only the keychain's tag has changed. It no longer matches the defaults' tag, so
  // a later load gives NotWhole.
  if (!expirationDate) return StoreWrite::failed("the sign-in came without an expiry");
  write = keychain_.setPassword(accessToken, PWKUser::kKeychainService, kTokenAccount);
  if (write) write = defaults_.setString(kOpenIDKey, openId);
  if (write) write = defaults_.setDouble(kExpirationDateKey, *expirationDate);
  if (write) write = defaults_.setString(kTagKey, *tag);
  return write;
}

QQSessionStore::Loaded QQSessionStore::load(double now) {
  Loaded loaded;
  if (!defaults_.hasObjectForKey(kExpirationDateKey)) return loaded;
  // Set early, so that every later early return reports NotWhole.
  loaded.state = State::NotWhole;
  const auto expiration = defaults_.doubleForKey(kExpirationDateKey);
  if (!expiration || !std::isfinite(*expiration)) return loaded;
  // An expiry equal to now also counts as Expired.
  if (!(*expiration > now)) {
    loaded.state = State::Expired;
    return loaded;
  }
  // A session saved before sign-ins were tagged has no tags: it may be a mix
  // just as well, and is not taken.
  const auto keychainTag = keychain_.passwordForService(PWKUser::kKeychainService, kTagAccount);
  const auto defaultsTag = defaults_.stringForKey(kTagKey);
  if (!keychainTag || !defaultsTag || *keychainTag != *defaultsTag) return loaded;
  const auto token = keychain_.passwordForService(PWKUser::kKeychainService, kTokenAccount);
  const auto openId = defaults_.stringForKey(kOpenIDKey);
  if (!token || token->empty() || !openId || openId->empty()) return loaded;
  loaded.state = State::Whole;
  loaded.session = {*token, *openId, *expiration};
  return loaded;
}

}  // namespace pwk
