#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pwk {

// An absolute URL taken apart by RFC 3986's generic syntax. Nothing is decoded.
struct URL {
  std::string scheme;
  std::optional<std::string> userInfo;
  std::optional<std::string> host;  // absent without an authority or when empty
  std::optional<std::string> port;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // Nothing when the text does not begin with a scheme and ":".
  static std::optional<URL> parse(const std::string& text);
};

// Writes every byte of text that is not an ASCII letter or digit and not in
// `keep` as "%" and two upper-case hexadecimal digits.
std::string percentEncoded(const std::string& text, std::string_view keep);

// The characters that RFC 3986 leaves unescaped in a query value.
inline constexpr std::string_view kUnreservedMarks = "-._~";

}  // namespace pwk
