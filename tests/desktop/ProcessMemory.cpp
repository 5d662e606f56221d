/*
 * Reads /proc/<pid>/status token by token and returns the number after "VmHWM:", or 0 if the file
 * or field is absent.
 */
#include "tests/desktop/ProcessMemory.h"

#include <fstream>
#include <string>

namespace pwk::test {

long peakResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string field;
  while (status >> field) {
    if (field == "VmHWM:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
  }
  return 0;
}

}  // namespace pwk::test
