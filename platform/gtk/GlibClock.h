#pragma once

#include <string>

#include "platform/Clock.h"

namespace pwk::gtk {

class GlibClock : public Clock {
 public:
  double now() override;
  // The locale's own date and time forms: GLib has no medium style, so this is
  // the abbreviated month name form ("Aug 16, 2025 3:04:05 PM"), or the
  // year-month-day form with its characters for Chinese and Japanese.
  std::string formatMediumDateTime(double secondsSinceEpoch) override;
};

}  // namespace pwk::gtk
