#include "app/Process.h"

#include <cstdlib>

namespace pwk {

namespace {
Process* gCurrent = nullptr;
}

Process::Process(Platform platform) : platform_(std::move(platform)), previous_(gCurrent) { gCurrent = this; }

Process::~Process() {
  // Released while this is still the current process: what goes with them may
  // still reach the platform.
  shownByClients.clear();
  gCurrent = previous_;
}

Process& Process::current() {
  if (!gCurrent) std::abort();  // the app's code runs only inside a process
  return *gCurrent;
}

}  // namespace pwk
