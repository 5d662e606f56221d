#pragma once

#include <string>
#include <vector>

namespace pwk::e2e {

// The titles of the mapped top-level windows that process `pid` shows on the
// X display, as a window list would read them (dialogs included).
std::vector<std::string> windowTitlesOf(long pid);

}  // namespace pwk::e2e
