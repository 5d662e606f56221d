#pragma once

#include <optional>
#include <string>

#include "platform/Keychain.h"
#include "platform/UserDefaults.h"

namespace pwk {

// The saved QQ session: the token in the keychain, the open id and the expiry
// in the user defaults. Each part is its own write, and a process can die
// between any two, so every part comes with the tag of the sign-in it belongs
// to, and a load takes the parts only when their tags agree.
//
// The writes go in this order: the keychain's tag, the token, the open id, the
// expiry, the defaults' tag. The keychain's tag is first, so that the tags
// still agree on the earlier sign-in only while none of its parts has been
// replaced; the defaults' tag is last, so that they agree on the new one only
// once every part is written. In between they disagree, and nothing loads.
// The tag is a random UUID, no secret, and nothing derived from the token goes
// into the clear defaults file.
class QQSessionStore {
 public:
  // Keychain accounts of the app's service, and keys of the defaults.
  static constexpr const char* kTokenAccount = "QQToken";
  static constexpr const char* kTagAccount = "QQSessionTag";
  static constexpr const char* kOpenIDKey = "QQOpenID";
  static constexpr const char* kExpirationDateKey = "QQExpirationDate";
  static constexpr const char* kTagKey = "QQSessionTag";

  struct Session {
    std::string accessToken;
    std::string openId;
    double expirationDate = 0;
  };
  enum class State {
    Absent,    // no expiry saved: never signed in
    Expired,   // the expiry is not later than now
    NotWhole,  // a part missing, empty or not of its type (a finite expiry, a token
               // and an open id that are texts), or parts of different sign-ins,
               // or without their tags
    Whole,
  };
  struct Loaded {
    State state = State::Absent;
    Session session;  // when whole
  };

  QQSessionStore(Keychain& keychain, UserDefaults& defaults) : keychain_(keychain), defaults_(defaults) {}

  // Writes every part, stopping at the first write that fails, and says whether
  // all were written, or where and why not. A session without an expiry cannot
  // be restored: its save replaces the keychain's tag, so that the session
  // before no longer loads either, and goes no further.
  StoreWrite save(const std::string& accessToken, const std::string& openId,
                  std::optional<double> expirationDate);
  // The saved session as of `now`. Whole only with every part there and of its
  // type, of one sign-in.
  Loaded load(double now);

 private:
  Keychain& keychain_;
  UserDefaults& defaults_;
};

}  // namespace pwk
