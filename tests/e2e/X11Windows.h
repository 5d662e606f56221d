#pragma once

#include <optional>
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
// Gives the keyboard to X window `window`, as a window manager does to a
// dialog it maps, and presses the keys (X keysyms) there, one after another
// (none: it only gets the keyboard), with the keys of `held` (modifiers such
// as XK_Alt_L) held down throughout; false when a key has no key code or
// there is no display.
bool pressKeysInWindow(unsigned long window, const std::vector<unsigned long>& keysyms,
                       const std::vector<unsigned long>& held = {});

// Where an X window lies on the screen, as the X server has it; nothing while
// the server does not show it.
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};
std::optional<ScreenRect> screenRectOf(unsigned long window);

}  // namespace pwk::e2e
