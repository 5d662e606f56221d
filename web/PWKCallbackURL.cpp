/*
 * Splits a bridge URL into its command, the URL's host, and a map of its query's key=value pairs,
 * and percent-decodes single values on request. The class stores values raw; URLDecodedString is
 * applied separately by whoever reads them.
 */
#include "web/PWKCallbackURL.h"

#include "web/URL.h"
#include "web/UTF8.h"

namespace pwk {

namespace {

// Returns -1 for any non-hex character, which URLDecodedString treats as a malformed escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PWKCallbackURL::queryText(const std::string& url) {
  auto q = url.find('?');
  return q == std::string::npos ? url : url.substr(q + 1);
}

std::optional<std::string> PWKCallbackURL::hostOf(const std::string& url) {
  auto parsed = URL::parse(url);
  if (!parsed) return std::nullopt;
  return parsed->host;
}

// Pieces without "=" are dropped, and a repeated key keeps its last value. "a=b=c" maps a to
// "b=c", because the split is at the first "=". An empty query yields one empty piece, so the map
// stays empty.
PWKCallbackURL::PWKCallbackURL(const std::string& url) : methodName_(hostOf(url)) {
  const std::string query = queryText(url);
  std::size_t start = 0;
  while (true) {
    std::size_t amp = query.find('&', start);
    std::string piece = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    if (auto eq = piece.find('='); eq != std::string::npos) {
      methodParams_[piece.substr(0, eq)] = piece.substr(eq + 1);
    }
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
}

std::optional<std::string> PWKCallbackURL::getParamNamed(const std::string& key) const {
  auto it = methodParams_.find(key);
  if (it == methodParams_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> URLDecodedString(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      out += text[i++];
      continue;
    }
    // A run of consecutive escapes is one byte sequence, read as UTF-8 whole.
    std::string run;
    while (i < text.size() && text[i] == '%') {
      // "%4" at the end of the text has no second digit, so the whole value fails.
      if (i + 2 >= text.size()) return std::nullopt;
      int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // Escapes are collected as raw bytes first. "%C3%A9" gives 12*16+3=195, then 169, which
      // together form valid UTF-8, whereas a lone 195 byte would fail the check below.
      run += static_cast<char>(hi * 16 + lo);
      i += 3;
    }
    if (!utf8::isValid(run)) return std::nullopt;
    out += run;
  }
  return out;
}

}  // namespace pwk
