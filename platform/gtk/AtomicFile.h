#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/StoreWrite.h"

namespace pwk::gtk {

// A small owner-only file that is only ever replaced whole: a reader sees the old
// content or the new one, never a mix, even if the process dies mid-write.
class AtomicFile {
 public:
  // Far over what the app's stores hold (a few short keys): a file larger than
  // this is no store of ours, and reading it could take all the memory there is.
  static constexpr std::size_t kMaxSize = 1 << 20;

  // Which file a path led to when it was looked at: the same path may lead
  // to another since, put there by another process.
  struct Identity {
    unsigned long long device = 0, inode = 0;
    bool operator==(const Identity&) const = default;
  };

  struct Content {
    enum class State {
      Absent,      // no file yet, or no folder for one
      Read,        // read whole: `text`
      Damaged,     // looked at or read, and no store of ours: `why`
      Unreadable,  // cannot be looked at, opened or read now (the system's
                   // reason in `why`): it may be a good store all the same
    };
    State state = State::Absent;
    std::string text;
    std::string why;
    // The file that was read or found damaged.
    Identity identity;
  };

  // Where setAside moved the file, or why it did not.
  struct Aside {
    std::string name;  // its new path; "" when it was not moved
    // The path no longer leads to the file that was read (another process
    // has put its own there): nothing was moved, and that one is to be read.
    bool replaced = false;
    std::string whyNot;  // the system's reason when it could not be moved
  };

  explicit AtomicFile(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  // Never waits on the file (a FIFO, a device) and never reads more than
  // kMaxSize and one byte. A file that is not a regular file (a link to one is
  // fine) or is over kMaxSize is damaged; any other failure to look at, open
  // or read it leaves it unreadable, not damaged.
  Content read() const;
  // Writes a temporary file beside it (mode 0600, named after it plus "." and
  // six letters or digits, locked while in use), flushes it to disk and renames
  // it over the old one. Creates the folder (mode 0700) if needed. When it
  // fails, says where and the system's reason.
  StoreWrite replace(const std::string& content) const;
  // Deletes the temporary files that writes killed before their rename left
  // behind: those of this file that no writer holds and that are older than
  // kStaleTemporaryAge (a write creates its file a moment before it locks it).
  void removeStaleTemporaries() const;
  static constexpr int kStaleTemporaryAge = 60;  // seconds
  // Moves what is at the path (a file, a FIFO, a folder, a link: as it is,
  // never followed) out of the way, keeping it for a human to look at as
  // "<path>.damaged-<time>", never in place of an earlier copy; but only while
  // the path still leads to the file that was read, so that a store another
  // process has just written is left where it is.
  Aside setAside(const Identity& read) const;

 private:
  std::string path_;
};

}  // namespace pwk::gtk
