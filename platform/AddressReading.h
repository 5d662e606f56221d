#pragma once

#include <optional>
#include <string>

namespace pwk {

// An origin as the web engine reads it. An IPv6 host keeps its brackets; the
// port is 0 when it is the scheme's default.
struct SecurityOrigin {
  std::string protocol;
  std::string host;
  unsigned port = 0;
  bool operator==(const SecurityOrigin&) const = default;
};

// What the web engine makes of an address. Who may do what is decided on these
// readings, never on the address's text: the engine is what loads the page.
struct AddressReading {
  // Absent when the address has no scheme-host-port origin (file, data, about,
  // or an address the engine cannot read).
  std::optional<SecurityOrigin> origin;
  // For a file address: the file's canonical path (no ".", "..", or links).
  std::optional<std::string> filePath;
};

}  // namespace pwk
