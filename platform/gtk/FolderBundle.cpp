/*
 * Finds and reads resources in one folder on disk. locate() picks the folder and the constructor
 * canonicalises it. pathForResource joins a name onto it only for a regular file that exists.
 * bundleURL turns the folder into a file URI, and the version comes from the build configuration.
 */
#include "platform/gtk/FolderBundle.h"

#include <glib.h>

#include <cstdlib>
#include <vector>

#include "config/Config.h"
#include "platform/gtk/GObjectPtr.h"

namespace pwk::gtk {

namespace {

bool isFolder(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR); }

std::string executableFolder() {
  // Empty when the link cannot be read.
  GCharPtr exe(g_file_read_link("/proc/self/exe", nullptr));
  if (!exe) return "";
  GCharPtr folder(g_path_get_dirname(exe.get()));
  return folder.get();
}

std::string canonical(const std::string& path) {
  // Makes the path absolute against the current folder and drops . and .. parts.
  GCharPtr resolved(g_canonicalize_filename(path.c_str(), nullptr));
  return resolved.get();
}

}  // namespace

FolderBundle::FolderBundle(std::string folder) : folder_(canonical(folder)) {}

std::string FolderBundle::locate() {
  const char* env = std::getenv("PWK_BUNDLE_DIR");
  // An empty variable counts as unset. A set one is taken without checking that it is a folder.
  if (env && *env) return env;
  std::vector<std::string> candidates;
  if (auto exe = executableFolder(); !exe.empty()) {
    candidates.push_back(exe + "/bundle");
    candidates.push_back(exe + "/../share/pellowick");
  }
  candidates.push_back(PWK_BUILD_BUNDLE_DIR);
  candidates.push_back(PWK_INSTALL_BUNDLE_DIR);
  for (const auto& c : candidates) {
    if (isFolder(c)) return c;
  }
  // With no folder found, the install folder is returned anyway, so later lookups find nothing.
  return candidates.back();
}

std::optional<std::string> FolderBundle::pathForResource(const std::string& name,
                                                         const std::string& type) const {
  // A name reaching out of the folder is no resource of ours.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    return std::nullopt;
  }
  // Name "index" with type "html" gives folder/index.html. An empty type adds no dot.
  std::string path = folder_ + "/" + name + (type.empty() ? "" : "." + type);
  // Folders and missing files both give none.
  if (!g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) return std::nullopt;
  return path;
}

std::optional<std::string> FolderBundle::contentsOfFile(const std::string& path) const {
  gchar* data = nullptr;
  gsize length = 0;
  // Any read failure gives none. The length keeps embedded zero bytes in the result.
  if (!g_file_get_contents(path.c_str(), &data, &length, nullptr)) return std::nullopt;
  GCharPtr owned(data);
  return std::string(data, length);
}

std::string FolderBundle::bundleURL() const {
  GCharPtr uri(g_filename_to_uri(folder_.c_str(), nullptr, nullptr));
  std::string url = uri ? uri.get() : "file://" + folder_;
  // A trailing slash lets relative URLs resolve inside the folder rather than beside it.
  if (url.empty() || url.back() != '/') url += '/';
  return url;
}

std::string FolderBundle::bundleVersion() const { return config::appVersion(); }

}  // namespace pwk::gtk
