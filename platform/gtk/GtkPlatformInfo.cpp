#include <webkit2/webkit2.h>

namespace pwk::gtk {

// The engine version the desktop platform was built against, for logs and reports.
const char* webkitVersionString() {
  static char text[32];
  g_snprintf(text, sizeof text, "%u.%u.%u", webkit_get_major_version(), webkit_get_minor_version(),
             webkit_get_micro_version());
  return text;
}

}  // namespace pwk::gtk
