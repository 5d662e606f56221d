#pragma once

#include <string>

#include "platform/Bundle.h"

namespace pwk::gtk {

// The app's resources folder.
class FolderBundle : public Bundle {
 public:
  explicit FolderBundle(std::string folder);
  // Where the running app finds its resources: $PWK_BUNDLE_DIR when set; else
  // the "bundle" folder beside the executable (the build tree) or the installed
  // share/pellowick beside its bin/; else the folders known at build time.
  static std::string locate();

  std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const override;
  std::optional<std::string> contentsOfFile(const std::string& path) const override;
  std::string bundleURL() const override;
  std::string bundleVersion() const override;
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
};

}  // namespace pwk::gtk
