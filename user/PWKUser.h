#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pwk {

// The process-wide user object: the identity the app hands to the service's pages.
class PWKUser {
 public:
  static constexpr const char* kKeychainService = "com.pellowick.pellowick";
  static constexpr const char* kKeychainAccount = "user";

  static std::shared_ptr<PWKUser> sharedUser();

  // The device id: from the keychain, or a new upper-case UUID written there.
  // Nothing only when no UUID could be made.
  std::optional<std::string> getUUID();
  // Loads the promotion id from the bundle file "sourceid.dat".
  void initTuiguangID();
  // The OS version's leading number, read once when the shared instance is made.
  float systemVersion() const;

  const std::optional<std::string>& tuiguangID() const { return _tuiguangID; }
  void setTuiguangID(std::optional<std::string> id) { _tuiguangID = std::move(id); }

 private:
  std::string _uuid;
  std::optional<std::string> _tuiguangID;
};

// Trims the whitespace-and-newline set of the platform (Unicode space
// separators, U+0009 to U+000D, U+0085, U+2028, U+2029) from both ends of UTF-8
// text. Nothing when the bytes are not valid UTF-8.
std::optional<std::string> trimmedUTF8(const std::string& bytes);

// The leading decimal number of a version text: "7.1.2" gives 7.1, "x" gives 0.
float leadingVersionNumber(const std::string& text);

// A new random UUID as 36 upper-case characters, or nothing.
std::optional<std::string> makeUUIDString();

}  // namespace pwk
