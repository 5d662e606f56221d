/*
 * Header lookup and setting match names without regard to case, so "content-type" finds
 * "Content-Type".
 */
#include "platform/URLRequest.h"

#include <strings.h>

namespace pwk {

std::optional<std::string> URLRequest::valueForHTTPHeaderField(const std::string& field) const {
  for (const auto& [name, value] : headers) {
    if (strcasecmp(name.c_str(), field.c_str()) == 0) return value;
  }
  return std::nullopt;
}

void URLRequest::setValueForHTTPHeaderField(const std::string& value, const std::string& field) {
  for (auto& [name, old] : headers) {
    // The first match takes the value and keeps its own spelling; an unmatched name is appended.
    if (strcasecmp(name.c_str(), field.c_str()) == 0) {
      old = value;
      return;
    }
  }
  headers.emplace_back(field, value);
}

}  // namespace pwk
