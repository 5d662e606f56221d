#include "standins/StandInQQAndWeixin.h"

#include "config/Config.h"

namespace pwk {

StandInQQAndWeixin installStandInQQAndWeixin(Platform& platform, bool keepRecord) {
  StandInQQAndWeixin installed{std::make_shared<QQClientStandIn>(config::qqAppId()),
                               std::make_shared<WeixinClientStandIn>()};
  installed.qq->keepRecord = keepRecord;
  installed.weixin->keepRecord = keepRecord;
  platform.qqLogin = installed.qq;
  platform.qqMessages = installed.qq;
  platform.weixin = installed.weixin;
  if (!platform.urlEntry && platform.main) platform.urlEntry = std::make_shared<URLEntry>(platform.main);
  return installed;
}

}  // namespace pwk
