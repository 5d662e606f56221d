#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/URLRequest.h"

namespace pwk {

struct URLLoadResult {
  std::optional<URLResponse> response;
  std::optional<std::string> data;  // absent when the load failed
  std::optional<Error> error;
};

class URLLoader {
 public:
  virtual ~URLLoader() = default;
  // Blocks the calling thread until the load has ended or failed.
  virtual URLLoadResult sendSynchronousRequest(const URLRequest& request) = 0;
  // Returns at once; the completion runs later on the main thread.
  virtual void sendAsynchronousRequest(const URLRequest& request,
                                       std::function<void(URLLoadResult)> completion) = 0;
};

}  // namespace pwk
