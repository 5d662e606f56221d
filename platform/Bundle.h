#pragma once

#include <optional>
#include <string>

namespace pwk {

// The app's own read-only resources and its version.
class Bundle {
 public:
  virtual ~Bundle() = default;
  // Path of the resource "name.type", or nothing when the bundle has none.
  virtual std::optional<std::string> pathForResource(const std::string& name,
                                                     const std::string& type) const = 0;
  // The whole content of a file, or nothing when it cannot be opened.
  virtual std::optional<std::string> contentsOfFile(const std::string& path) const = 0;
  // The bundle folder as a file URL ending in "/".
  virtual std::string bundleURL() const = 0;
  // CFBundleVersion.
  virtual std::string bundleVersion() const = 0;
};

}  // namespace pwk
