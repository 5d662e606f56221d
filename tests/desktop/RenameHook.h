#pragma once

#include <functional>

// This test program's rename and renameat2 take the C library's place, so that
// a test can look at a write's temporary file at the moment it is renamed, end
// the process just before or just after a rename, as a kill would, or do what
// another process could do just before a file is moved.
namespace pwk::test {

// Run just before and just after every rename of this program, with its source.
extern std::function<void(const char* from)> beforeRename;
extern std::function<void(const char* from)> afterRename;
// Run just before every rename, with its source and its target.
extern std::function<void(const char* from, const char* to)> beforeRenameTo;

}  // namespace pwk::test
