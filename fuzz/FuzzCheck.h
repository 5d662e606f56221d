#pragma once

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

// A property that must hold for every input. A broken one aborts, which
// libFuzzer reports as a crash and saves the input that broke it.
#define PWK_FUZZ_CHECK(condition)                                                           \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (0)

namespace pwk::fuzz {

// Strict UTF-8 (no overlong forms, surrogates or values past U+10FFFF), judged
// by the JSON library's own decoder rather than ours, so that the two can
// disagree.
inline bool isStrictUTF8(const std::string& text) {
  try {
    (void)nlohmann::json(text).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

}  // namespace pwk::fuzz
