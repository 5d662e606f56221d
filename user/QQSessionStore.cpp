#include "user/QQSessionStore.h"

#include "user/PWKUser.h"

namespace pwk {

bool QQSessionStore::save(const std::string& accessToken, const std::string& openId,
                          std::optional<double> expirationDate) {
  const auto tag = makeUUIDString();
  if (!tag) return false;
  if (!keychain_.setPassword(*tag, PWKUser::kKeychainService, kTagAccount)) return false;
  if (!expirationDate) return false;
  return keychain_.setPassword(accessToken, PWKUser::kKeychainService, kTokenAccount) &&
         defaults_.setString(kOpenIDKey, openId) &&
         defaults_.setDouble(kExpirationDateKey, *expirationDate) && defaults_.setString(kTagKey, *tag);
}

QQSessionStore::Loaded QQSessionStore::load(double now) {
  Loaded loaded;
  const auto expiration = defaults_.doubleForKey(kExpirationDateKey);
  if (!expiration) return loaded;
  if (!(*expiration > now)) {
    loaded.state = State::Expired;
    return loaded;
  }
  // A session saved before sign-ins were tagged has no tags: it may be a mix
  // just as well, and is not taken.
  const auto keychainTag = keychain_.passwordForService(PWKUser::kKeychainService, kTagAccount);
  const auto defaultsTag = defaults_.stringForKey(kTagKey);
  if (!keychainTag || !defaultsTag || *keychainTag != *defaultsTag) {
    loaded.state = State::Mixed;
    return loaded;
  }
  loaded.state = State::Whole;
  loaded.session = {keychain_.passwordForService(PWKUser::kKeychainService, kTokenAccount).value_or(""),
                    defaults_.stringForKey(kOpenIDKey).value_or(""), *expiration};
  return loaded;
}

}  // namespace pwk
