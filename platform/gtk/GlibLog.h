#pragma once

#include <string>

#include "platform/Log.h"

namespace pwk::gtk {

// The app's log lines as messages of the "Pellowick" domain: to the journal
// when stderr is connected to it, to stderr otherwise, in GLib's line format.
// Written as the UTF-8 they are whatever the locale's character set: GLib's
// own writer converts to that set and a C locale turns every Chinese
// character into "?". Safe from any thread.
class GlibLog : public Log {
 public:
  void write(const std::string& line) override;
};

}  // namespace pwk::gtk
