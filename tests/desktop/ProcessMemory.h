#pragma once

#include <sys/types.h>

namespace pwk::test {

// The most memory a running process has held resident so far (VmHWM), in KiB;
// 0 when it cannot be read (the process has gone).
long peakResidentKiB(pid_t pid);

}  // namespace pwk::test
