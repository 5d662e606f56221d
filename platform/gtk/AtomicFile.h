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

  struct Content {
    // The file's bytes; nothing when there is none or it cannot be used.
    std::optional<std::string> text;
    // Why the file at the path cannot be used, when it cannot: not a regular
    // file (a link to one is fine), over kMaxSize, or unreadable. "" when it
    // was read or when there is simply no file yet.
    std::string unusable;
  };

  explicit AtomicFile(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  // Never waits on the file (a FIFO, a device) and never reads more than
  // kMaxSize and one byte.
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
  // Moves whatever is at the path (a file, a FIFO, a folder, a link: as it is,
  // never followed) out of the way, keeping it for a human to look at; returns
  // the new name, or nothing with the system's reason in whyNot.
  std::optional<std::string> setAside(std::string& whyNot) const;

 private:
  std::string path_;
};

}  // namespace pwk::gtk
