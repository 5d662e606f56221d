/*
 * Finds a process's windows on the X display and drives them. windowsOf looks at the root's
 * children and one level below them, and matches each window's _NET_WM_PID through property and
 * pidOf. windowTitlesOf reads _NET_WM_NAME from those windows. pressKeys holds the server while it
 * raises and focuses a window and fakes key events through XTest. screenRectOf reports a window's
 * rectangle in root coordinates. Each public function opens its own display connection and closes
 * it before it returns, so no X state is kept between calls.
 */
#include "tests/e2e/X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <optional>

namespace pwk::e2e {

namespace {

// Returns the property's raw bytes only when the server's type matches `type`. It returns nothing
// when the atom was never interned (only_if_exists is True), when the read fails, or when no data
// comes back.
std::optional<std::string> property(Display* display, Window window, const char* name, Atom type) {
  Atom atom = XInternAtom(display, name, True);
  if (atom == None) return std::nullopt;
  Atom actual;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, atom, 0, 1 << 16, False, type, &actual, &format, &count, &after,
                         &data) != Success ||
      !data) {
    return std::nullopt;
  }
  std::optional<std::string> value;
  if (actual == type) {
    // For format 32, Xlib hands back each item as a C long, so one CARDINAL takes sizeof(long)
    // bytes (8 on LP64). Items of format 8 and 16 take 1 and 2 bytes.
    std::size_t bytes = format == 32 ? count * sizeof(long) : count * static_cast<std::size_t>(format / 8);
    value = std::string(reinterpret_cast<char*>(data), bytes);
  }
  XFree(data);
  return value;
}

std::optional<long> pidOf(Display* display, Window window) {
  auto value = property(display, window, "_NET_WM_PID", XA_CARDINAL);
  // The PID is the first long. A shorter value cannot hold one, so it counts as no PID.
  if (!value || value->size() < sizeof(long)) return std::nullopt;
  return *reinterpret_cast<const long*>(value->data());
}

// The mapped top-level windows of the process, as a window list finds them.
void collect(Display* display, Window window, long pid, int depth, std::vector<Window>& found) {
  XWindowAttributes attributes;
  // A window that is not viewable is dropped along with everything beneath it.
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return;
  // A match is taken as it is, and its own children are not searched.
  if (pidOf(display, window) == pid) {
    found.push_back(window);
    return;
  }
  // With a window manager the client window sits one level down.
  if (depth > 1) return;
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) collect(display, children[i], pid, depth + 1, found);
  if (children) XFree(children);
}

// Follows the order XQueryTree gives the root's children, which is stacking order from the bottom
// up, so front() is the lowest matching window.
std::vector<Window> windowsOf(Display* display, long pid) {
  std::vector<Window> found;
  Window root = DefaultRootWindow(display), parent, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) collect(display, children[i], pid, 1, found);
    if (children) XFree(children);
  }
  return found;
}

// A keysym with no key code in the current keymap fails the whole list, so no partial sequence is
// ever typed.
std::optional<std::vector<KeyCode>> keyCodes(Display* display, const std::vector<unsigned long>& keysyms) {
  std::vector<KeyCode> codes;
  for (unsigned long keysym : keysyms) {
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (code == 0) return std::nullopt;
    codes.push_back(code);
  }
  return codes;
}

bool pressKeys(Display* display, Window window, const std::vector<unsigned long>& keysyms,
               const std::vector<unsigned long>& held = {}) {
  // Both lists are resolved before the server is grabbed, so a failure sends nothing.
  const auto codes = keyCodes(display, keysyms), heldCodes = keyCodes(display, held);
  if (!codes || !heldCodes) return false;
  // With the server held, no other client (another test on this display)
  // takes the keyboard between the focus and the keys.
  XGrabServer(display);
  XRaiseWindow(display, window);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  // Held keys surround the sequence. For held {Alt_L} and keys {F4} the order is Alt down, F4
  // down, F4 up, Alt up.
  for (KeyCode code : *heldCodes) XTestFakeKeyEvent(display, code, True, CurrentTime);
  for (KeyCode code : *codes) {
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
  }
  for (KeyCode code : *heldCodes) XTestFakeKeyEvent(display, code, False, CurrentTime);
  XUngrabServer(display);
  // Waits until the server has handled the fake events and the ungrab before returning.
  XSync(display, False);
  return true;
}

}  // namespace

std::vector<std::string> windowTitlesOf(long pid) {
  std::vector<std::string> titles;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return titles;
  // False creates the atom if it does not exist yet.
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  for (Window window : windowsOf(display, pid))
    titles.push_back(property(display, window, "_NET_WM_NAME", utf8).value_or(""));
  XCloseDisplay(display);
  return titles;
}

bool pressKeyInWindowOf(long pid, unsigned long keysym) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const auto windows = windowsOf(display, pid);
  // As a window manager gives the keyboard to the window clicked on.
  const bool pressed = !windows.empty() && pressKeys(display, windows.front(), {keysym});
  XCloseDisplay(display);
  return pressed;
}

bool pressKeysInWindow(unsigned long window, const std::vector<unsigned long>& keysyms,
                       const std::vector<unsigned long>& held) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const bool pressed = pressKeys(display, window, keysyms, held);
  XCloseDisplay(display);
  return pressed;
}

// Returns nothing when the window is not viewable or its origin cannot be translated to the root.
std::optional<ScreenRect> screenRectOf(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::nullopt;
  std::optional<ScreenRect> rect;
  XWindowAttributes attributes;
  Window child;
  ScreenRect r;
  if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
      XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &r.x, &r.y, &child)) {
    // The size is the inside of the window, without its border.
    r.width = attributes.width;
    r.height = attributes.height;
    rect = r;
  }
  XCloseDisplay(display);
  return rect;
}

}  // namespace pwk::e2e
