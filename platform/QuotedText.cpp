#include "platform/QuotedText.h"

#include <cstdio>

#include "web/UTF8.h"

namespace pwk {

namespace {

// Code points that a terminal or a log reader acts on rather than shows: the
// C0 and C1 controls, DEL, the line and paragraph separators, and the
// direction marks and overrides that can make a line read backwards.
bool actsOnTheLine(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
         cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

std::string hex(const char* format, unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

std::string quotedText(const std::string& value, std::size_t limit) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < value.size()) {
    char32_t cp;
    std::size_t length;
    const bool valid = utf8::decodeAt(value, i, cp, length);
    if (!valid) length = 1;
    if (i + length > limit) break;
    if (!valid) {
      out += hex("\\x%02x", static_cast<unsigned char>(value[i]));
    } else if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (cp == '\t') {
      out += "\\t";
    } else if (actsOnTheLine(cp)) {
      out += cp < 0x80 ? hex("\\x%02x", cp) : hex("\\u%04x", cp);
    } else {
      out.append(value, i, length);
    }
    i += length;
  }
  if (i == value.size()) return out + "\"";
  return out + "…\" (" + std::to_string(value.size()) + " bytes)";
}

}  // namespace pwk
