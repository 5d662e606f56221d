#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pwk::test {

// Reads a script of the form name('text', 'text', ...) the way a JavaScript
// engine reads its single-quoted string literals (escapes \\ \' \/ \n \r
// \uXXXX), and returns the argument values. Nothing when the script is not
// exactly one such call: a text that broke out of its literal shows up here.
std::optional<std::vector<std::string>> scriptCallArguments(const std::string& script,
                                                            const std::string& name);

}  // namespace pwk::test
