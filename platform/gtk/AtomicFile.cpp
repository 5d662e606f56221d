#include "platform/gtk/AtomicFile.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/gtk/GObjectPtr.h"

namespace pwk::gtk {

namespace {

bool writeAll(int fd, const std::string& content) {
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Makes the rename itself durable.
void syncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

const char* kindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "something else";
}

// Why what the path leads to is no store of ours; "" when it is a regular
// file of at most kMaxSize.
std::string unusableFile(const std::string& path, const struct stat& info) {
  if (S_ISREG(info.st_mode)) {
    if (info.st_size <= static_cast<off_t>(AtomicFile::kMaxSize)) return "";
    return "too large: " + std::to_string(info.st_size) + " bytes, more than the " +
           std::to_string(AtomicFile::kMaxSize) + " a store may hold";
  }
  struct stat link {};
  const bool viaLink = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  return std::string(viaLink ? "a symbolic link to " : "") + kindOfFile(info.st_mode) +
         ", not a regular file";
}

using State = AtomicFile::Content::State;

AtomicFile::Content damaged(std::string why, const struct stat& info) {
  return {State::Damaged, "", std::move(why), {info.st_dev, info.st_ino}};
}
AtomicFile::Content unreadable(int error) { return {State::Unreadable, "", g_strerror(error), {}}; }

// Looks at what the path leads to; a link that leads round in a loop is
// looked at as the link it is, and found to be no store.
int lookAt(const std::string& path, struct stat& info) {
  if (::stat(path.c_str(), &info) == 0) return 0;
  if (errno != ELOOP) return errno;
  return ::lstat(path.c_str(), &info) == 0 ? 0 : errno;
}

AtomicFile::Content readOpen(const std::string& path, int fd) {
  // It may have been swapped for something else since it was looked at.
  struct stat info {};
  if (::fstat(fd, &info) != 0) return unreadable(errno);
  if (auto why = unusableFile(path, info); !why.empty()) return damaged(why, info);
  std::string text;
  char chunk[16384];
  // One byte over the bound tells a file that has grown since.
  while (text.size() <= AtomicFile::kMaxSize) {
    const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, AtomicFile::kMaxSize + 1 - text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unreadable(errno);
    if (n == 0) return {State::Read, std::move(text), "", {info.st_dev, info.st_ino}};
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return damaged(
      "too large: more than the " + std::to_string(AtomicFile::kMaxSize) + " bytes a store may hold", info);
}

StoreWrite writeFailure(const std::string& path, const char* what, int error) {
  return StoreWrite::failed(path + ": " + what + ": " + g_strerror(error));
}

}  // namespace

AtomicFile::Content AtomicFile::read() const {
  // Looked at before it is opened: opening a device may act on it.
  struct stat info {};
  if (const int error = lookAt(path_, info); error != 0) {
    // No store yet, or no folder for one: nothing there to be wrong.
    if (error == ENOENT || error == ENOTDIR) return {};
    return unreadable(error);
  }
  if (auto why = unusableFile(path_, info); !why.empty()) return damaged(why, info);
  // Never waits: should it have become a FIFO meanwhile, the open returns at
  // once and the second look refuses it.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Content{} : unreadable(errno);
  Content content = readOpen(path_, fd);
  ::close(fd);
  return content;
}

StoreWrite AtomicFile::replace(const std::string& content) const {
  GCharPtr folder(g_path_get_dirname(path_.c_str()));
  if (g_mkdir_with_parents(folder.get(), 0700) != 0)
    return writeFailure(path_, "its folder cannot be made", errno);

  std::string pattern = path_ + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return writeFailure(path_, "cannot be written", errno);
  // Held until the close, after the rename: tells removeStaleTemporaries, in
  // this process or another, that the file is in use.
  ::flock(fd, LOCK_EX);
  int error = 0;
  const char* what = "cannot be written";
  if (::fchmod(fd, 0600) != 0 || !writeAll(fd, content) || ::fsync(fd) != 0) {
    error = errno;
  } else if (::rename(name.data(), path_.c_str()) != 0) {
    error = errno;
    what = "cannot be replaced";
  }
  if (error) ::unlink(name.data());
  // The content is already on disk: a late close error loses nothing.
  ::close(fd);
  if (error) return writeFailure(path_, what, error);
  syncFolder(folder.get());
  return StoreWrite::kept();
}

namespace {

// The name mkostemp makes from "<base>.XXXXXX".
bool isTemporaryName(const std::string& name, const std::string& base) {
  if (name.size() != base.size() + 7 || name.compare(0, base.size(), base) != 0 || name[base.size()] != '.') {
    return false;
  }
  for (std::size_t i = base.size() + 1; i < name.size(); ++i) {
    if (!g_ascii_isalnum(name[i])) return false;
  }
  return true;
}

}  // namespace

void AtomicFile::removeStaleTemporaries() const {
  GCharPtr folder(g_path_get_dirname(path_.c_str()));
  GCharPtr base(g_path_get_basename(path_.c_str()));
  GDir* dir = g_dir_open(folder.get(), 0, nullptr);
  if (!dir) return;
  const std::time_t now = std::time(nullptr);
  while (const char* entry = g_dir_read_name(dir)) {
    if (!isTemporaryName(entry, base.get())) continue;
    const std::string path = std::string(folder.get()) + "/" + entry;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat info {};
    const bool stale = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid() &&
                       now - info.st_mtime >= kStaleTemporaryAge && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (stale) ::unlink(path.c_str());
    ::close(fd);
  }
  g_dir_close(dir);
}

namespace {

bool leadsTo(const std::string& path, const AtomicFile::Identity& file) {
  struct stat info {};
  return lookAt(path, info) == 0 && AtomicFile::Identity{info.st_dev, info.st_ino} == file;
}

// Never in place of what is at `to`, be it a link to nothing: EEXIST when
// something is. Where the file system cannot promise that, a look first is
// the best there is.
int moveWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return errno;
  struct stat taken {};
  if (::lstat(to.c_str(), &taken) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

AtomicFile::Aside AtomicFile::setAside(const Identity& read) const {
  if (!leadsTo(path_, read)) return {"", true, ""};
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = path_ + ".damaged-" + stamp;
  std::string target = base;
  int error = 0;
  for (int i = 1; (error = moveWithoutReplacing(path_, target)) == EEXIST && i < 1000; ++i) {
    target = base + "-" + std::to_string(i);
  }
  if (error) return {"", false, g_strerror(error)};
  // Another process may have put its store at the path between the look and
  // the move: that one goes back, unless yet another has been put there.
  if (!leadsTo(target, read) && moveWithoutReplacing(target, path_) == 0) return {"", true, ""};
  return {target, false, ""};
}

}  // namespace pwk::gtk
