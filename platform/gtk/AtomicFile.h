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
  // Writes a temporary file beside it (mode 0600), flushes it to disk and
  // renames it over the old one. Creates the folder (mode 0700) if needed.
  bool replace(const std::string& content) const;
  // Moves a file that cannot be used out of the way, keeping it for a human to
  // look at; returns the new name, or "" when it could not be moved.
  std::string setAside() const;

 private:
  std::string path_;
};

}  // namespace pwk::gtk
