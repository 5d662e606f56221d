#pragma once

#include <functional>

// This test program's rename takes the C library's place, so that a test can
// look at a write's temporary file at the moment it is renamed, or end the
// process just before or just after a rename, as a kill would.
namespace pwk::test {

// Run just before and just after every rename of this program, with its source.
extern std::function<void(const char* from)> beforeRename;
extern std::function<void(const char* from)> afterRename;

}  // namespace pwk::test
