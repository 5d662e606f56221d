#pragma once

#include <string>
#include <utility>

namespace pwk {

// What became of a write to the keychain or the user defaults: kept, or not
// kept with where and why ("<file>: <the system's reason>"), so that the
// caller can log it beside what follows for the person. It never holds what
// was written.
class [[nodiscard]] StoreWrite {
 public:
  static StoreWrite kept() { return StoreWrite(true, {}); }
  static StoreWrite failed(std::string why) { return StoreWrite(false, std::move(why)); }

  explicit operator bool() const { return kept_; }
  // Where and why it was not kept; "" when it was.
  const std::string& failure() const { return failure_; }

 private:
  StoreWrite(bool kept, std::string failure) : kept_(kept), failure_(std::move(failure)) {}
  bool kept_;
  std::string failure_;
};

}  // namespace pwk
