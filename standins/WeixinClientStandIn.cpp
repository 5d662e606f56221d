#include "standins/WeixinClientStandIn.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "app/Process.h"
#include "web/PWKCallbackURL.h"
#include "web/URL.h"

namespace pwk {

namespace {

constexpr const char* kSourceApplication = "com.tencent.xin";

// Bytes from hexadecimal text; a malformed pair ends them.
std::string bytesFromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    char* end = nullptr;
    const std::string pair = hex.substr(i, 2);
    long value = std::strtol(pair.c_str(), &end, 16);
    if (end != pair.c_str() + 2) break;
    bytes += static_cast<char>(value);
  }
  return bytes;
}

std::vector<std::string> describe(const WeixinSendRequest& request) {
  std::vector<std::string> lines{request.scene == kWeixinSceneTimeline ? "发送到：朋友圈" : "发送到：会话"};
  if (request.textOnly) {
    lines.push_back("文字：" + request.text);
    return lines;
  }
  if (!request.message) return lines;
  const auto& m = *request.message;
  lines.push_back("标题：" + m.title);
  lines.push_back("描述：" + m.description);
  if (auto page = std::get_if<WeixinWebPage>(&m.content)) lines.push_back("链接：" + page->pageUrl);
  lines.push_back("缩略图：" + std::to_string(m.thumbData ? m.thumbData->size() : 0) + " 字节");
  return lines;
}

}  // namespace

void WeixinClientStandIn::note(std::string call) {
  if (keepRecord) calls.push_back(std::move(call));
}

bool WeixinClientStandIn::registerApp(const std::string& appId) {
  note("registerApp " + appId);
  if (keepRecord) registeredAppIds.push_back(appId);
  appId_ = appId;
  return true;
}

bool WeixinClientStandIn::sendReq(const WeixinSendRequest& request) {
  note(std::string("sendReq ") + (request.textOnly ? "text" : "media") + " scene " +
       std::to_string(request.scene));
  if (keepRecord) sentRequests.push_back(request);
  // Without a registration WeChat would not know whom to answer.
  if (!appId_) return false;
  std::weak_ptr<WeixinClientStandIn> weak = weak_from_this();
  modal_.show(StandInContent{"微信分享",
                             describe(request),
                             {{"send", "发送", StandInAction::Key::Enter},
                              {"cancel", "取消", StandInAction::Key::Escape}}},
              [weak](const std::string& action) {
                auto self = weak.lock();
                if (!self) return;
                self->modal_.close();
                const std::string url = lowercased(self->appId_.value_or("")) +
                                        "://response?kind=send&errcode=" + (action == "send" ? "0" : "-2");
                self->note("return " + url);
                if (auto entry = platform().urlEntry) entry->openURL(url, kSourceApplication);
              });
  return true;
}

bool WeixinClientStandIn::sendResp(const WeixinContentAnswer& answer) {
  note(std::string("sendResp ") + (answer.textOnly ? "text" : "media"));
  if (keepRecord) sentAnswers.push_back(answer);
  return appId_.has_value();
}

bool WeixinClientStandIn::handleOpenURL(const std::string& url, WeixinListener& listener) {
  note("handleOpenURL " + url);
  auto parsed = URL::parse(url);
  if (!parsed || !appId_ || lowercased(parsed->scheme) != lowercased(*appId_)) return false;
  const std::string kind = returnURLParam(url, "kind");
  if (parsed->host == "response") {
    WeixinResponse response;
    response.kind = kind == "send" ? WeixinResponse::Kind::SendMessage : WeixinResponse::Kind::Other;
    response.errorCode = std::atoi(returnURLParam(url, "errcode").c_str());
    response.errorText = returnURLParam(url, "errstr");
    listener.weixinResponse(response);
    return true;
  }
  if (parsed->host != "request") return false;
  WeixinRequest request;
  if (kind == "getcontent") {
    request.kind = WeixinRequest::Kind::ContentRequest;
  } else if (kind == "showcontent") {
    request.kind = WeixinRequest::Kind::ShowContent;
    WeixinMediaMessage message;
    message.title = returnURLParam(url, "title");
    message.description = returnURLParam(url, "description");
    if (auto thumb = PWKCallbackURL(url).getParamNamed("thumb")) message.thumbData = bytesFromHex(*thumb);
    message.content = WeixinAppContent{returnURLParam(url, "extinfo"), ""};
    request.message = std::move(message);
  } else if (kind == "launch") {
    request.kind = WeixinRequest::Kind::Launch;
  }
  listener.weixinRequest(request);
  return true;
}

}  // namespace pwk
