#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pwk {

using Headers = std::vector<std::pair<std::string, std::string>>;

// What a request sets; whatever is left unset is the URL loading's default.
struct URLRequest {
  static constexpr int kUseProtocolCachePolicy = 0;
  static constexpr int kReloadIgnoringLocalAndRemoteCacheData = 4;

  std::string url;
  std::string method = "GET";
  Headers headers;
  std::optional<std::string> body;
  int cachePolicy = kUseProtocolCachePolicy;
  std::optional<double> timeout;  // seconds; the loader's default when unset
  // A response body longer than this fails the load (nothing is returned).
  std::optional<std::size_t> maxResponseBytes;

  std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const;
  void setValueForHTTPHeaderField(const std::string& value, const std::string& field);
};

struct URLResponse {
  std::string url;
  int statusCode = 0;
  Headers headers;
};

// The error codes of the platform's URL loading.
struct Error {
  static constexpr const char* kURLErrorDomain = "NSURLErrorDomain";
  static constexpr long kCancelled = -999;
  static constexpr long kUnknown = -1;
  static constexpr long kTimedOut = -1001;
  static constexpr long kUnsupportedURL = -1002;
  static constexpr long kCannotFindHost = -1003;
  static constexpr long kCannotConnectToHost = -1004;
  static constexpr long kNetworkConnectionLost = -1005;
  static constexpr long kNotConnectedToInternet = -1009;
  static constexpr long kRedirectToNonExistentLocation = -1010;
  static constexpr long kDataLengthExceedsMaximum = -1103;

  std::string domain = kURLErrorDomain;
  long code = kUnknown;
  std::string description;
};

}  // namespace pwk
