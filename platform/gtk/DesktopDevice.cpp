/*
 * Reports the system version from the first readable os-release file and derives the orientation
 * from the window size that the constructor's function supplies.
 */
#include "platform/gtk/DesktopDevice.h"

#include <glib.h>

#include <sstream>

#include "platform/gtk/GObjectPtr.h"

namespace pwk::gtk {

std::string DesktopDevice::systemVersion() {
  // An unreadable path is skipped, but the first readable one decides: if it has no VERSION_ID the
  // result is "" and the next path is not tried.
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    gchar* data = nullptr;
    if (!g_file_get_contents(path, &data, nullptr, nullptr)) continue;
    GCharPtr owned(data);
    return versionIdFromOsRelease(data);
  }
  return "";
}

InterfaceOrientation DesktopDevice::interfaceOrientation() {
  Rect size = windowSize_();
  // A square window counts as landscape.
  return size.height > size.width ? InterfaceOrientation::Portrait : InterfaceOrientation::LandscapeRight;
}

std::string DesktopDevice::versionIdFromOsRelease(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("VERSION_ID=", 0) != 0) continue;
    // 11 is the length of "VERSION_ID=", so the value starts right after the equals sign.
    std::string value = line.substr(11);
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    // VERSION_ID="12" gives 12; a lone quote, or mismatched ones, are kept as written.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }
  return "";
}

}  // namespace pwk::gtk
