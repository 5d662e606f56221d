/*
 * Builds WeChat send requests and content answers and hands them to the platform's WeChat client;
 * when the platform has none, nothing is sent and nothing reports it. Shares and samples go out
 * through sendRequest, and answers to WeChat's own requests through sendAnswer. Media messages
 * take their thumbnail from a bundle PNG. Incoming requests are shown as alerts, and responses are
 * ignored. The kept callback is read and replaced only under callbackLock_.
 */
#include "user/PWKWeixinHandler.h"

#include "app/Process.h"

namespace pwk {

namespace {

constexpr const char* kSampleText = "来自 Pellowick 的分享：试玩应用，轻松赚积分。";
constexpr const char* kSampleTitle = "Pellowick";
constexpr const char* kSampleDescription = "试玩应用，轻松赚积分。";
constexpr const char* kSamplePageURL = "http://m.pellowick.example/";

// A bundle file's bytes; nothing when the bundle lacks it.
std::optional<std::string> bundleFile(const std::string& name, const std::string& type) {
  // The path is looked up first, so a missing resource gives nothing without any read.
  auto& bundle = *platform().bundle;
  auto path = bundle.pathForResource(name, type);
  return path ? bundle.contentsOfFile(*path) : std::nullopt;
}

// When platform().weixin is empty the request is dropped without a trace.
void sendRequest(WeixinSendRequest request) {
  // Whether WeChat took it is not looked at: a share reports nothing.
  if (auto client = platform().weixin) client->sendReq(request);
}

void sendAnswer(WeixinContentAnswer answer) {
  if (auto client = platform().weixin) client->sendResp(answer);
}

// textOnly false makes the media message the payload; scene picks the chat or the moments.
void sendMedia(WeixinMediaMessage message, int scene) {
  WeixinSendRequest request;
  request.textOnly = false;
  request.message = std::move(message);
  request.scene = scene;
  sendRequest(std::move(request));
}

void answerWithMedia(WeixinMediaMessage message) {
  WeixinContentAnswer answer;
  answer.textOnly = false;
  answer.message = std::move(message);
  sendAnswer(std::move(answer));
}

// A web page's link with the bundle image `thumbName`.png as its thumbnail
// (none when the bundle lacks it).
WeixinMediaMessage webPageMessage(const std::string& title, const std::string& description,
                                  const std::string& thumbName, const std::string& pageUrl) {
  WeixinMediaMessage message;
  message.title = title;
  message.description = description;
  // Stays absent when the bundle has no such PNG, and the message still goes out without a
  // thumbnail.
  message.thumbData = bundleFile(thumbName, "png");
  message.content = WeixinWebPage{pageUrl};
  return message;
}

}  // namespace

// Made on the first call and kept in the current process, so every later call gets the same
// object.
std::shared_ptr<PWKWeixinHandler> PWKWeixinHandler::sharedHandler() {
  auto& process = Process::current();
  if (!process.sharedHandler) process.sharedHandler = std::make_shared<PWKWeixinHandler>();
  return process.sharedHandler;
}

// Hands back a copy taken under the lock, so the caller can run it without holding the lock.
PWKWeixinHandler::Callback PWKWeixinHandler::callback() const {
  std::lock_guard lock(callbackLock_);
  return _callback;
}

void PWKWeixinHandler::setCallback(Callback callback) {
  Callback previous;
  {
    std::lock_guard lock(callbackLock_);
    // The old callback is moved into `previous`, which is destroyed only after the lock's scope
    // has closed.
    previous = std::exchange(_callback, std::move(callback));
  }
  // The callback held before goes outside the lock: releasing it may run anything.
}

void PWKWeixinHandler::weixinRequest(const WeixinRequest& request) {
  auto& alerts = *platform().alerts;
  switch (request.kind) {
    case WeixinRequest::Kind::ContentRequest:
      // Only an alert is shown: no content answer is sent back to WeChat here.
      alerts.showAlert("微信请求App提供内容",
                       "微信请求App提供内容，App要通过微信客户端向微信回复一个内容应答。", "OK");
      break;
    case WeixinRequest::Kind::ShowContent: {
      std::string title, description, extInfo;
      std::size_t thumbBytes = 0;
      // With no message every field stays empty and the size is reported as 0 bytes.
      if (const auto& m = request.message) {
        title = m->title;
        description = m->description;
        // Both a missing thumbnail and an empty one count as 0 bytes.
        thumbBytes = m->thumbData ? m->thumbData->size() : 0;
        if (auto app = std::get_if<WeixinAppContent>(&m->content)) {
          extInfo = app->extInfo;
        } else if (auto page = std::get_if<WeixinWebPage>(&m->content)) {
          // A web page has no extra information; its address tells most.
          extInfo = page->pageUrl;
        }
      }
      alerts.showAlert("微信请求App显示内容",
                       "标题：" + title + " \n内容：" + description + " \n附带信息：" + extInfo +
                           " \n缩略图:" + std::to_string(thumbBytes) + " bytes\n\n",
                       "OK");
      break;
    }
    case WeixinRequest::Kind::Launch:
      alerts.showAlert("从微信启动", "这是从微信启动的消息", "OK");
      break;
    // Any other kind of request shows nothing.
    case WeixinRequest::Kind::Other:
      break;
  }
}

void PWKWeixinHandler::weixinResponse(const WeixinResponse&) {
  // WeChat's answer to a send changes nothing here, and the only callback the
  // pages pass does nothing either.
}

// Takes the text and does nothing with it.
void PWKWeixinHandler::sendTextToQQZone(const std::string&) {}

void PWKWeixinHandler::sendText(const std::string& text, int scene) {
  WeixinSendRequest request;
  request.textOnly = true;
  request.text = text;
  request.scene = scene;
  sendRequest(std::move(request));
}

void PWKWeixinHandler::sendTextContent(const std::string& text) { sendText(text, kWeixinSceneSession); }

void PWKWeixinHandler::sendTextContentToFriends(const std::string& text) {
  sendText(text, kWeixinSceneTimeline);
}

// The handler replaces any earlier callback before the send, and weixinResponse never runs it. The
// text serves as both title and description, with weixin_thumb.png as the thumbnail.
void PWKWeixinHandler::sendToFriendsText(const std::string& text, const std::string& link, Callback handler) {
  setCallback(std::move(handler));
  sendMedia(webPageMessage(text, text, "weixin_thumb", link), kWeixinSceneTimeline);
}

void PWKWeixinHandler::RespTextContent() {
  WeixinContentAnswer answer;
  answer.textOnly = true;
  answer.text = kSampleText;
  sendAnswer(std::move(answer));
}

// The thumbnail and the image both come from res5thumb.png, and the path is looked up twice. A
// missing file gives an absent thumbnail, empty image data and the logged path "(null)".
WeixinMediaMessage PWKWeixinHandler::sampleImageMessage(bool logPath) {
  WeixinMediaMessage message;
  message.thumbData = bundleFile("res5thumb", "png");
  auto& bundle = *platform().bundle;
  auto path = bundle.pathForResource("res5thumb", "png");
  if (logPath) platform().log->write("filepath :" + path.value_or("(null)"));
  // The image goes as the bundle holds it: it is a PNG already.
  message.content = WeixinImage{path ? bundle.contentsOfFile(*path).value_or("") : ""};
  return message;
}

// _scene is never changed by this class, so it stays kWeixinSceneSession.
void PWKWeixinHandler::sendImageContent() { sendMedia(sampleImageMessage(true), _scene); }

void PWKWeixinHandler::RespImageContent() { answerWithMedia(sampleImageMessage(false)); }

void PWKWeixinHandler::sendLinkContent() {
  sendMedia(webPageMessage(kSampleTitle, kSampleDescription, "res2", kSamplePageURL), _scene);
}

void PWKWeixinHandler::RespLinkContent() {
  answerWithMedia(webPageMessage(kSampleTitle, kSampleDescription, "res2", kSamplePageURL));
}

}  // namespace pwk
