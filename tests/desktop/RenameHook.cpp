/*
 * Defines rename and renameat2 with C linkage in the test program, so that calls to them reach
 * these functions instead of the C library's and run the test hooks around the real system call.
 * Hooks run in a fixed order: beforeRenameTo, then beforeRename, then the rename, then
 * afterRename.
 */
#include "tests/desktop/RenameHook.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pwk::test {

std::function<void(const char*)> beforeRename;
std::function<void(const char*)> afterRename;
std::function<void(const char*, const char*)> beforeRenameTo;

}  // namespace pwk::test

namespace {
int hooked(const char* from, const char* to, unsigned flags) {
  if (pwk::test::beforeRenameTo) pwk::test::beforeRenameTo(from, to);
  if (pwk::test::beforeRename) pwk::test::beforeRename(from);
  // The real rename goes straight to the kernel. On failure it gives -1 with errno set, as the C
  // library would. afterRename still runs even then.
  const int result = static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, flags));
  if (pwk::test::afterRename) pwk::test::afterRename(from);
  return result;
}
}  // namespace

extern "C" int rename(const char* from, const char* to) { return hooked(from, to, 0); }

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  // This program's code only ever names paths whole.
  if (fromFolder != AT_FDCWD || toFolder != AT_FDCWD) {
    // Renames relative to an open folder pass through without any hook.
    return static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
  }
  return hooked(from, to, flags);
}
