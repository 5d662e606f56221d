#pragma once

#include <string>
#include <vector>

#include "platform/ClientPackages.h"

namespace pwk {

// Stands in for the statistics service's client, which has no Linux version:
// it records every call, in order, and sends nothing anywhere.
class StatisticsReporterStandIn : public StatisticsReporter {
 public:
  void setEnableExceptionLog(bool enable) override { record("setEnableExceptionLog", enable); }
  void setChannelId(const std::string& channel) override { calls.push_back("setChannelId " + channel); }
  void setLogStrategy(int strategy) override { calls.push_back("setLogStrategy " + std::to_string(strategy)); }
  void setEnableDebugOn(bool enable) override { record("setEnableDebugOn", enable); }
  void setLogSendWifiOnly(bool wifiOnly) override { record("setLogSendWifiOnly", wifiOnly); }
  void setSessionResumeInterval(int seconds) override {
    calls.push_back("setSessionResumeInterval " + std::to_string(seconds));
  }
  void startWithAppId(const std::string& appId) override { calls.push_back("startWithAppId " + appId); }

  std::vector<std::string> calls;

 private:
  void record(const char* name, bool value) { calls.push_back(std::string(name) + (value ? " YES" : " NO")); }
};

}  // namespace pwk
