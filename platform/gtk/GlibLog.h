#pragma once

#include <string>

#include "platform/Log.h"

namespace pwk::gtk {

// The app's log lines as GLib messages of the "Pellowick" domain: to the
// journal when stderr is connected to it, to stderr otherwise. Safe from any
// thread.
class GlibLog : public Log {
 public:
  void write(const std::string& line) override;
};

}  // namespace pwk::gtk
