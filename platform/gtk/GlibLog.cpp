#include "platform/gtk/GlibLog.h"

#include <glib.h>

namespace pwk::gtk {

// The line is an argument, never the format: log lines carry addresses and
// other outside text that may hold "%".
void GlibLog::write(const std::string& line) { g_log("Pellowick", G_LOG_LEVEL_MESSAGE, "%s", line.c_str()); }

}  // namespace pwk::gtk
