#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/WeixinClient.h"
#include "standins/StandInModal.h"

namespace pwk {

// Stands in for the WeChat client, which has no Linux version. Unless told to
// keep no record, it records every call, in order, in `calls` (and the
// registrations, requests and answers whole). A send shows a share sheet; the
// person's choice comes back as WeChat's would: a return URL whose scheme is
// the registered app id, opened through the platform's URL entry and routed
// back here (handleOpenURL). The URL format is this stand-in's own (see the
// README):
//   <app id>://response?kind=send&errcode=0 (sent) | -2 (cancelled)
//   <app id>://request?kind=getcontent | launch | other
//   <app id>://request?kind=showcontent&title=..&description=..&extinfo=..&thumb=<hex bytes>
class WeixinClientStandIn : public WeixinClient, public std::enable_shared_from_this<WeixinClientStandIn> {
 public:
  bool registerApp(const std::string& appId) override;
  bool sendReq(const WeixinSendRequest& request) override;
  bool sendResp(const WeixinContentAnswer& answer) override;
  bool handleOpenURL(const std::string& url, WeixinListener& listener) override;

  // The share sheet on show, if any.
  std::shared_ptr<StandInScreen> screen() const { return modal_.screen(); }

  std::vector<std::string> calls;
  std::vector<std::string> registeredAppIds;
  std::vector<WeixinSendRequest> sentRequests;
  std::vector<WeixinContentAnswer> sentAnswers;
  // Whether the above are kept. Tests read them; the desktop app has no reader,
  // and there a record that only grows would cost memory for as long as it runs.
  bool keepRecord = true;

 private:
  void note(std::string call);

  // The app id registered last: whom WeChat answers.
  std::optional<std::string> appId_;
  StandInModal modal_;
};

}  // namespace pwk
