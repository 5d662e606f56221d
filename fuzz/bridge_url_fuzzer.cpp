// Bridge URLs come from whatever page is shown: the input is one URL as the web
// view would hand it over, and the same bytes as a parameter value to decode.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "web/PWKCallbackURL.h"
#include "web/URL.h"

namespace {

using pwk::fuzz::isStrictUTF8;

std::string escaped(unsigned char byte) {
  static const char kHex[] = "0123456789ABCDEF";
  return {'%', kHex[byte >> 4], kHex[byte & 15]};
}

void checkParse(const std::string& url) {
  pwk::PWKCallbackURL parsed(url);
  const auto generic = pwk::URL::parse(url);
  PWK_FUZZ_CHECK(parsed.methodName() == (generic ? generic->host : std::nullopt));

  const std::string query = pwk::PWKCallbackURL::queryText(url);
  for (const auto& [key, value] : parsed.methodParams()) {
    PWK_FUZZ_CHECK(key.find_first_of("&=") == std::string::npos);
    PWK_FUZZ_CHECK(value.find('&') == std::string::npos);
    PWK_FUZZ_CHECK(query.find(key + "=" + value) != std::string::npos);
    PWK_FUZZ_CHECK(parsed.getParamNamed(key) == value);
  }
}

void checkDecode(const std::string& text) {
  const auto decoded = pwk::URLDecodedString(text);
  if (decoded) PWK_FUZZ_CHECK(decoded->size() <= text.size());
  if (decoded && isStrictUTF8(text)) PWK_FUZZ_CHECK(isStrictUTF8(*decoded));
  if (text.find('%') == std::string::npos) PWK_FUZZ_CHECK(decoded == text);
}

// Escaping every byte makes one run of escapes: it decodes back exactly when
// the bytes are UTF-8, and to nothing otherwise.
void checkRoundTripOfEveryByte(const std::string& text) {
  std::string encoded;
  for (unsigned char byte : text) encoded += escaped(byte);
  const auto decoded = pwk::URLDecodedString(encoded);
  if (isStrictUTF8(text)) {
    PWK_FUZZ_CHECK(decoded == text);
  } else {
    PWK_FUZZ_CHECK(!decoded);
  }
}

// Escaping whole characters, some and not others, as a browser does with what
// it must, always decodes back.
void checkRoundTripOfSomeCharacters(const std::string& text) {
  if (!isStrictUTF8(text)) return;
  std::string encoded;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
      ++length;
    const bool escape = text[i] == '%' || (static_cast<unsigned char>(text[i]) ^ characters++) & 1;
    for (std::size_t k = 0; k < length; ++k) {
      encoded += escape ? escaped(static_cast<unsigned char>(text[i + k])) : std::string(1, text[i + k]);
    }
    i += length;
  }
  PWK_FUZZ_CHECK(pwk::URLDecodedString(encoded) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  checkParse(text);
  checkDecode(text);
  checkRoundTripOfEveryByte(text);
  checkRoundTripOfSomeCharacters(text);
  return 0;
}
