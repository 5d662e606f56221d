#pragma once

#include <set>

// Memory of the app under benchmark: this process and the WebKit processes it
// started.
namespace pwk::bench {

// This process and every process below it.
std::set<int> familyOf(int root);
// The process's proportional set size, from /proc; 0 when it is gone.
long pssKiB(int pid);
// The PSS of this process and every process below it.
long familyPssKiB();
// Of that, the anonymous memory: what the processes allocated themselves,
// which other programs on the machine mapping the same libraries do not move.
long familyPssAnonKiB();

}  // namespace pwk::bench
