/*
 * Takes URL text apart into scheme, user info, host, port, path, query and fragment without
 * decoding any of them, and percent-encodes text byte by byte. parse cuts the fragment and query
 * off the end before it looks for an authority.
 */
#include "web/URL.h"

#include <cctype>

namespace pwk {

std::optional<URL> URL::parse(const std::string& text) {
  URL url;
  auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
    return std::nullopt;
  for (std::size_t i = 1; i < colon; ++i) {
    char c = text[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  url.scheme = text.substr(0, colon);
  std::string rest = text.substr(colon + 1);

  // The fragment is cut before the query, so "a:b#c?d" gives fragment "c?d" and no query.
  if (auto hash = rest.find('#'); hash != std::string::npos) {
    url.fragment = rest.substr(hash + 1);
    rest.erase(hash);
  }
  if (auto q = rest.find('?'); q != std::string::npos) {
    url.query = rest.substr(q + 1);
    rest.erase(q);
  }
  if (rest.rfind("//", 0) == 0) {
    auto end = rest.find('/', 2);
    std::string authority = rest.substr(2, end == std::string::npos ? std::string::npos : end - 2);
    url.path = end == std::string::npos ? "" : rest.substr(end);
    // The last '@' splits off user info, so earlier '@'s stay in it.
    if (auto at = authority.rfind('@'); at != std::string::npos) {
      url.userInfo = authority.substr(0, at);
      authority.erase(0, at + 1);
    }
    std::string host = authority;
    if (!authority.empty() && authority[0] == '[') {
      auto close = authority.find(']');
      if (close == std::string::npos) return std::nullopt;
      host = authority.substr(1, close - 1);
      if (close + 1 < authority.size() && authority[close + 1] == ':') url.port = authority.substr(close + 2);
    } else if (auto c = authority.rfind(':'); c != std::string::npos) {
      host = authority.substr(0, c);
      url.port = authority.substr(c + 1);
    }
    if (!host.empty()) url.host = host;
  } else {
    url.path = rest;
  }
  return url;
}

std::string percentEncoded(const std::string& text, std::string_view keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are escaped even when listed in keep, and a space becomes "%20".
    if (std::isalnum(byte) || (byte < 0x80 && keep.find(c) != std::string_view::npos)) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

}  // namespace pwk
