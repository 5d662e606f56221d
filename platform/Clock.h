#pragma once

#include <string>

namespace pwk {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since the Unix epoch.
  virtual double now() = 0;
  // Medium date style and medium time style of the current locale.
  virtual std::string formatMediumDateTime(double secondsSinceEpoch) = 0;
};

}  // namespace pwk
