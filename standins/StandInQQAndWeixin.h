#pragma once

#include <memory>

#include "platform/Platform.h"
#include "standins/QQClientStandIn.h"
#include "standins/WeixinClientStandIn.h"

namespace pwk {

struct StandInQQAndWeixin {
  std::shared_ptr<QQClientStandIn> qq;
  std::shared_ptr<WeixinClientStandIn> weixin;
};

// Puts the QQ and WeChat stand-ins into the platform (the QQ login service and
// message interface, the WeChat client), and a URL entry for their return URLs
// when the platform has none yet. The desktop and the tests use the same.
// keepRecord false: the stand-ins keep no record of calls (the desktop app,
// where nothing reads it).
StandInQQAndWeixin installStandInQQAndWeixin(Platform& platform, bool keepRecord = true);

}  // namespace pwk
