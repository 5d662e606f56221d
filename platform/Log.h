#pragma once

#include <string>

namespace pwk {

// The system log: free-text lines, no levels.
class Log {
 public:
  virtual ~Log() = default;
  virtual void write(const std::string& line) = 0;
};

}  // namespace pwk
