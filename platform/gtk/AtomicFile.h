#pragma once

#include <optional>
#include <string>

namespace pwk::gtk {

// A small owner-only file that is only ever replaced whole: a reader sees the old
// content or the new one, never a mix, even if the process dies mid-write.
class AtomicFile {
 public:
  explicit AtomicFile(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  // Nothing when the file does not exist or cannot be read.
  std::optional<std::string> read() const;
  // Writes a temporary file beside it (mode 0600, named after it plus "." and
  // six letters or digits, locked while in use), flushes it to disk and renames
  // it over the old one. Creates the folder (mode 0700) if needed.
  bool replace(const std::string& content) const;
  // Deletes the temporary files that writes killed before their rename left
  // behind: those of this file that no writer holds and that are older than
  // kStaleTemporaryAge (a write creates its file a moment before it locks it).
  void removeStaleTemporaries() const;
  static constexpr int kStaleTemporaryAge = 60;  // seconds
  // Moves a file that cannot be used out of the way, keeping it for a human to
  // look at; returns the new name, or "" when it could not be moved.
  std::string setAside() const;

 private:
  std::string path_;
};

}  // namespace pwk::gtk
