#include "user/PWKUser.h"

#include <uuid/uuid.h>

#include <cctype>
#include <cstdlib>

#include "app/Process.h"
#include "web/UTF8.h"

namespace pwk {

namespace {

bool isWhitespaceOrNewline(char32_t c) {
  // Unicode space separators (Zs).
  if (c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
      c == 0x205F || c == 0x3000)
    return true;
  return (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

std::optional<std::string> trimmedUTF8(const std::string& bytes) {
  // Code point boundaries with their whitespace flags.
  std::size_t first = bytes.size(), last = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp;
    std::size_t len;
    if (!utf8::decodeAt(bytes, i, cp, len)) return std::nullopt;
    if (!isWhitespaceOrNewline(cp)) {
      if (first == bytes.size()) first = i;
      last = i + len;
    }
    i += len;
  }
  if (first == bytes.size()) return std::string();
  return bytes.substr(first, last - first);
}

float leadingVersionNumber(const std::string& text) {
  // The leading "digits[.digits]" only: "7.1.2" is 7.1.
  std::size_t i = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i == 0) return 0;
  if (i < text.size() && text[i] == '.') {
    std::size_t j = i + 1;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    if (j > i + 1) i = j;
  }
  return std::strtof(text.substr(0, i).c_str(), nullptr);
}

std::optional<std::string> makeUUIDString() {
  uuid_t uuid;
  uuid_generate_random(uuid);
  char text[37];
  uuid_unparse_upper(uuid, text);
  std::string result(text);
  if (result.size() != 36) return std::nullopt;
  return result;
}

std::shared_ptr<PWKUser> PWKUser::sharedUser() {
  auto& process = Process::current();
  if (!process.sharedUser) {
    process.sharedUser = std::shared_ptr<PWKUser>(new PWKUser());
    process.systemVersion = leadingVersionNumber(process.platform().device->systemVersion());
  }
  return process.sharedUser;
}

float PWKUser::systemVersion() const { return Process::current().systemVersion; }

std::optional<std::string> PWKUser::getUUID() {
  if (!_uuid.empty()) return _uuid;
  auto& keychain = *platform().keychain;
  if (auto stored = keychain.passwordForService(kKeychainService, kKeychainAccount)) {
    _uuid = *stored;
    return _uuid;
  }
  auto made = makeUUIDString();
  if (!made) return std::nullopt;
  // A failed write still leaves this process a stable id; the next one makes another.
  keychain.setPassword(*made, kKeychainService, kKeychainAccount);
  _uuid = *made;
  return _uuid;
}

void PWKUser::initTuiguangID() {
  auto& bundle = *platform().bundle;
  auto path = bundle.pathForResource("sourceid", "dat");
  if (!path) return;
  auto content = bundle.contentsOfFile(*path);
  if (!content) return;
  setTuiguangID(trimmedUTF8(*content));
}

}  // namespace pwk
