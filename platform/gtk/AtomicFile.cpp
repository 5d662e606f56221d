#include "platform/gtk/AtomicFile.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

std::optional<std::string> AtomicFile::read() const {
  gchar* data = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path_.c_str(), &data, &length, nullptr)) return std::nullopt;
  GCharPtr owned(data);
  return std::string(data, length);
}

bool AtomicFile::replace(const std::string& content) const {
  GCharPtr folder(g_path_get_dirname(path_.c_str()));
  if (g_mkdir_with_parents(folder.get(), 0700) != 0) return false;

  std::string pattern = path_ + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // Held until the close, after the rename: tells removeStaleTemporaries, in
  // this process or another, that the file is in use.
  ::flock(fd, LOCK_EX);
  bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
  if (ok) ok = ::rename(name.data(), path_.c_str()) == 0;
  if (!ok) ::unlink(name.data());
  // The content is already on disk: a late close error loses nothing.
  ::close(fd);
  if (!ok) return false;
  syncFolder(folder.get());
  return true;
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

std::string AtomicFile::setAside() const {
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string target = path_ + ".damaged-" + stamp;
  // Never overwrite an earlier damaged copy.
  for (int i = 1; g_file_test(target.c_str(), G_FILE_TEST_EXISTS); ++i) {
    target = path_ + ".damaged-" + stamp + "-" + std::to_string(i);
  }
  return ::rename(path_.c_str(), target.c_str()) == 0 ? target : "";
}

}  // namespace pwk::gtk
