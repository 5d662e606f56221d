#include "web/BridgeAccess.h"

#include <filesystem>

namespace pwk {

namespace {

// Canonical paths only: a "." or ".." left in either one means it was not
// canonicalised, and a prefix test on it would say nothing.
bool isCanonical(const std::filesystem::path& path) {
  if (!path.is_absolute()) return false;
  for (const auto& part : path) {
    if (part == "." || part == "..") return false;
  }
  return true;
}

bool isInside(const std::string& file, const std::string& folder) {
  const std::filesystem::path f(file), d(folder);
  if (!isCanonical(f) || !isCanonical(d)) return false;
  auto fi = f.begin();
  for (auto di = d.begin(); di != d.end(); ++di) {
    // "/bundle/" ends in an empty part; "/bundle" and "/bundle/" are one folder.
    if (di->empty() && std::next(di) == d.end()) break;
    if (fi == f.end() || *fi != *di) return false;
    ++fi;
  }
  return true;
}

}  // namespace

bool pageMayUseBridge(const AddressReading& page, const AddressReading& service,
                      const AddressReading& bundleFolder) {
  if (page.filePath) return bundleFolder.filePath && isInside(*page.filePath, *bundleFolder.filePath);
  return page.origin && service.origin && *page.origin == *service.origin;
}

}  // namespace pwk
