#pragma once

#include <string>
#include <vector>

#include "platform/ClientPackages.h"

namespace pwk {

// Stands in for the WeChat client, which has no Linux version: it records what
// it is given.
class WeixinClientStandIn : public WeixinClient {
 public:
  bool registerApp(const std::string& appId) override {
    registeredAppIds.push_back(appId);
    return true;
  }
  std::vector<std::string> registeredAppIds;
};

}  // namespace pwk
