/*
 * Checks UTF-8 by decoding one code point at a time. isValid steps through the string by each
 * decoded length and stops at the first failure, so an empty string counts as valid.
 */
#include "web/UTF8.h"

namespace pwk::utf8 {

bool decodeAt(const std::string& s, std::size_t i, char32_t& cp, std::size_t& length) {
  auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    cp = b;
    length = 1;
    return true;
  }
  if ((b & 0xE0) == 0xC0) {
    cp = b & 0x1F;
    length = 2;
  } else if ((b & 0xF0) == 0xE0) {
    cp = b & 0x0F;
    length = 3;
  } else if ((b & 0xF8) == 0xF0) {
    cp = b & 0x07;
    length = 4;
  } else {
    return false;
  }
  // A lead byte whose sequence runs past the end of the string fails.
  if (i + length > s.size()) return false;
  for (std::size_t k = 1; k < length; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (c & 0x3F);
  }
  // Indexed by length, these minimums reject overlong forms: C0 80 decodes to 0, which is below
  // 0x80.
  static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  return cp >= kMin[length] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

bool isValid(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp;
    std::size_t length;
    if (!decodeAt(s, i, cp, length)) return false;
    i += length;
  }
  return true;
}

}  // namespace pwk::utf8
