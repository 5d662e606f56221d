#pragma once

#include <string>
#include <vector>

namespace pwk::e2e {

// The titles of the mapped top-level windows that process `pid` shows on the
// X display, as a window list would read them (dialogs included).
std::vector<std::string> windowTitlesOf(long pid);
// Gives the keyboard to the first window of process `pid` and presses a key
// (an X keysym) there, as a person at the keyboard would; false when it has
// no window yet.
bool pressKeyInWindowOf(long pid, unsigned long keysym);

}  // namespace pwk::e2e
