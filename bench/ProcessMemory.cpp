/*
 * Reads /proc to sum memory over a process and its descendants: familyOf collects the process ids,
 * rollupKiB reads one field of each process's smaps_rollup.
 */
#include "bench/ProcessMemory.h"

#include <glib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace pwk::bench {

std::set<int> familyOf(int root) {
  std::set<int> family{root};
  bool grew = true;
  // Rescans /proc until a pass adds nobody, so a child listed before its parent is caught on a
  // later pass.
  while (grew) {
    grew = false;
    GDir* proc = g_dir_open("/proc", 0, nullptr);
    while (const char* name = g_dir_read_name(proc)) {
      int pid = std::atoi(name);
      // Names that are not numbers give 0 from atoi and are skipped.
      if (pid <= 0 || family.count(pid)) continue;
      std::ifstream stat(std::string("/proc/") + name + "/stat");
      std::string line;
      std::getline(stat, line);
      // The command name in parentheses may hold spaces or parentheses, so state and then parent
      // id are read after the last ')'.
      auto close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 2));
      std::string state;
      int ppid = 0;
      rest >> state >> ppid;
      if (family.count(ppid)) {
        family.insert(pid);
        grew = true;
      }
    }
    g_dir_close(proc);
  }
  return family;
}

namespace {
long rollupKiB(int pid, const std::string& wanted) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value = 0;
  while (rollup >> key) {
    if (key == wanted) {
      rollup >> value;
      return value;
    }
    // Skips the rest of a line whose key is not the wanted one.
    rollup.ignore(4096, '\n');
  }
  // A process that is gone, or a key that is missing, counts as 0.
  return 0;
}
}  // namespace

long pssKiB(int pid) { return rollupKiB(pid, "Pss:"); }

long familyPssKiB() {
  long total = 0;
  for (int pid : familyOf(getpid())) total += pssKiB(pid);
  return total;
}

long familyPssAnonKiB() {
  long total = 0;
  for (int pid : familyOf(getpid())) total += rollupKiB(pid, "Pss_Anon:");
  return total;
}

}  // namespace pwk::bench
