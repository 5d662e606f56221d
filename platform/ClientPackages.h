/*
 * Declares the usage-statistics reporter that is started at launch, with setters for exception
 * logging, channel, log strategy, debug output, Wi-Fi-only sending and session resume interval.
 */
#pragma once

#include <string>

#include "platform/QQClient.h"
#include "platform/WeixinClient.h"

namespace pwk {

// The usage-statistics reporter started at launch.
class StatisticsReporter {
 public:
  virtual ~StatisticsReporter() = default;
  virtual void setEnableExceptionLog(bool enable) = 0;
  virtual void setChannelId(const std::string& channel) = 0;
  virtual void setLogStrategy(int strategy) = 0;
  virtual void setEnableDebugOn(bool enable) = 0;
  virtual void setLogSendWifiOnly(bool wifiOnly) = 0;
  virtual void setSessionResumeInterval(int seconds) = 0;
  virtual void startWithAppId(const std::string& appId) = 0;
};

}  // namespace pwk
