#pragma once

#include <cstddef>
#include <string>

namespace pwk::utf8 {

// Decodes the code point at i. False on invalid UTF-8 (overlong forms,
// surrogates and values past U+10FFFF included).
bool decodeAt(const std::string& s, std::size_t i, char32_t& cp, std::size_t& length);
bool isValid(const std::string& s);

}  // namespace pwk::utf8
