#include "tests/desktop/RenameHook.h"

#include <fcntl.h>
#include <stdio.h>

namespace pwk::test {

std::function<void(const char*)> beforeRename;
std::function<void(const char*)> afterRename;

}  // namespace pwk::test

extern "C" int rename(const char* from, const char* to) {
  if (pwk::test::beforeRename) pwk::test::beforeRename(from);
  const int result = ::renameat(AT_FDCWD, from, AT_FDCWD, to);
  if (pwk::test::afterRename) pwk::test::afterRename(from);
  return result;
}
