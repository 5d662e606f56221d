#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/WeixinClient.h"

namespace pwk {

// The one object through which the app talks to WeChat: the page's two shares,
// and the listener of what WeChat sends back with a return URL.
class PWKWeixinHandler : public WeixinListener {
 public:
  using Callback = std::function<void(bool)>;

  static std::shared_ptr<PWKWeixinHandler> sharedHandler();

  // WeChat's requests and responses.
  void weixinRequest(const WeixinRequest& request) override;
  void weixinResponse(const WeixinResponse& response) override;

  void sendTextToQQZone(const std::string& text);
  // Text to a chat, or to the moments.
  void sendTextContent(const std::string& text);
  void sendTextContentToFriends(const std::string& text);
  // A web link to the moments, titled and described by the text.
  void sendToFriendsText(const std::string& text, const std::string& link, Callback handler);

  // Samples that nothing in the app calls.
  void RespTextContent();
  void sendImageContent();
  void RespImageContent();
  void sendLinkContent();
  void RespLinkContent();

  Callback callback() const;
  void setCallback(Callback callback);
  int scene() const { return _scene; }

 private:
  void sendText(const std::string& text, int scene);
  WeixinMediaMessage sampleImageMessage(bool logPath);

  int _scene = kWeixinSceneSession;
  mutable std::mutex callbackLock_;
  Callback _callback;
};

}  // namespace pwk
