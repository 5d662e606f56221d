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

// The script that `script` runs once the page has checked, as it runs it, that
// `condition` holds (scriptGuardedBy); nothing when `script` is not exactly
// that check around a script.
std::optional<std::string> scriptRunWhere(const std::string& script, const std::string& condition);
// The check that the document is of the configured service's origin.
std::string serviceDocumentCheck();

}  // namespace pwk::test
