#pragma once

#include <optional>
#include <string>
#include <variant>

namespace pwk {

// What a WeChat media message carries besides its texts.
struct WeixinWebPage {
  std::string pageUrl;
};
struct WeixinImage {
  std::string imageData;  // bytes
};
struct WeixinAppContent {
  std::string extInfo;
  std::string url;
};
using WeixinMediaContent = std::variant<std::monostate, WeixinWebPage, WeixinImage, WeixinAppContent>;

struct WeixinMediaMessage {
  std::string title;
  std::string description;
  std::optional<std::string> thumbData;  // image bytes; none without a thumbnail
  WeixinMediaContent content;
};

// Scenes: where a sent message goes in WeChat.
enum WeixinScene : int { kWeixinSceneSession = 0, kWeixinSceneTimeline = 1 };

// A message sent to WeChat: text only, or a media message.
struct WeixinSendRequest {
  bool textOnly = true;
  std::string text;
  std::optional<WeixinMediaMessage> message;
  int scene = kWeixinSceneSession;
};

// The app's answer to WeChat's content request.
struct WeixinContentAnswer {
  bool textOnly = true;
  std::string text;
  std::optional<WeixinMediaMessage> message;
};

// A request that WeChat sends the app with a return URL.
struct WeixinRequest {
  enum class Kind { ContentRequest, ShowContent, Launch, Other } kind = Kind::Other;
  std::optional<WeixinMediaMessage> message;  // ShowContent
};

// A response of WeChat, also its answer to a sent message.
struct WeixinResponse {
  enum class Kind { SendMessage, Other } kind = Kind::Other;
  int errorCode = 0;
  std::string errorText;
};

class WeixinListener {
 public:
  virtual ~WeixinListener() = default;
  virtual void weixinRequest(const WeixinRequest& request) = 0;
  virtual void weixinResponse(const WeixinResponse& response) = 0;
};

// The WeChat client.
class WeixinClient {
 public:
  virtual ~WeixinClient() = default;
  virtual bool registerApp(const std::string& appId) = 0;
  // Whether the request could be handed to WeChat.
  virtual bool sendReq(const WeixinSendRequest& request) = 0;
  virtual bool sendResp(const WeixinContentAnswer& answer) = 0;
  // A return URL of WeChat: the listener hears of its request or response
  // before this returns; it is not kept.
  virtual bool handleOpenURL(const std::string& url, WeixinListener& listener) = 0;
};

}  // namespace pwk
