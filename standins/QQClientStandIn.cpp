#include "standins/QQClientStandIn.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "app/Process.h"
#include "web/URL.h"

namespace pwk {

namespace {

constexpr const char* kSourceApplication = "com.tencent.mqq";

std::string joined(const std::vector<std::string>& items, const char* separator) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : separator) + item;
  return out;
}

}  // namespace

class QQClientStandIn::Client : public QQLoginClient {
 public:
  Client(std::weak_ptr<QQClientStandIn> owner, std::weak_ptr<QQSessionListener> listener)
      : owner_(std::move(owner)), listener_(std::move(listener)) {}

  std::string accessToken() const override { return token_; }
  void setAccessToken(const std::string& token) override {
    record("setAccessToken");
    token_ = token;
  }
  std::string openId() const override { return openId_; }
  void setOpenId(const std::string& openId) override {
    record("setOpenId " + openId);
    openId_ = openId;
  }
  std::optional<double> expirationDate() const override { return expiration_; }
  void setExpirationDate(double date) override {
    record("setExpirationDate");
    expiration_ = date;
  }
  bool isSessionValid() const override {
    return !token_.empty() && expiration_ && *expiration_ > platform().clock->now();
  }
  bool authorize(const std::vector<std::string>& permissions, bool inSafari) override {
    if (auto owner = owner_.lock()) owner->authorize(*this, permissions, inSafari);
    return true;
  }
  bool getUserInfo() override {
    auto owner = owner_.lock();
    if (!owner) return false;
    owner->note("getUserInfo");
    owner->answerProfile(*this);
    return true;
  }

  std::shared_ptr<QQSessionListener> listener() const { return listener_.lock(); }
  std::weak_ptr<QQSessionListener> weakListener() const { return listener_; }

 private:
  friend class QQClientStandIn;
  void record(std::string call) {
    if (auto owner = owner_.lock()) owner->note(std::move(call));
  }

  std::weak_ptr<QQClientStandIn> owner_;
  std::weak_ptr<QQSessionListener> listener_;
  std::string token_;
  std::string openId_;
  std::optional<double> expiration_;
};

QQClientStandIn::QQClientStandIn(std::string appId) : appId_(std::move(appId)) {}

void QQClientStandIn::note(std::string call) {
  if (keepRecord) calls.push_back(std::move(call));
}

nlohmann::json QQClientStandIn::sampleProfile() {
  return {{"nickname", "小企鹅"},
          {"gender", "男"},
          {"figureurl_qq_1", "http://q.qlogo.example/qqapp/100000001/0F1E2D3C/40"},
          {"level", 7}};
}

std::shared_ptr<QQLoginClient> QQClientStandIn::makeLoginClient(const std::string& appId,
                                                                std::weak_ptr<QQSessionListener> listener) {
  note("makeLoginClient " + appId);
  auto client = std::make_shared<Client>(weak_from_this(), std::move(listener));
  latestClient_ = client;
  return client;
}

void QQClientStandIn::authorize(Client&, const std::vector<std::string>& permissions, bool inSafari) {
  note("authorize " + joined(permissions, ",") + (inSafari ? " inSafari" : ""));
  switch (signIn) {
    case SignIn::Screen: {
      StandInContent content{"QQ 登录",
                             {"QQ", "应用 " + appId_ + " 请求以下权限：", joined(permissions, "、")},
                             {{"approve", "授权并登录", StandInAction::Key::Enter},
                              {"cancel", "取消", StandInAction::Key::Escape}}};
      std::weak_ptr<QQClientStandIn> weak = weak_from_this();
      modal_.show(std::move(content), [weak](const std::string& action) {
        auto self = weak.lock();
        if (!self) return;
        self->modal_.close();
        self->sendReturnURL(self->loginURL(action == "approve" ? "approved" : "cancelled"));
      });
      break;
    }
    case SignIn::Approve:
      sendReturnURL(loginURL("approved"));
      break;
    case SignIn::Cancel:
      sendReturnURL(loginURL("cancelled"));
      break;
    case SignIn::Fail:
      sendReturnURL(loginURL("failed"));
      break;
    case SignIn::NoNetwork:
      sendReturnURL(loginURL("nonetwork"));
      break;
    case SignIn::NeverAnswer:
      break;
  }
}

std::string QQClientStandIn::loginURL(const std::string& result) const {
  std::string url = returnScheme() + "://login?result=" + result;
  if (result == "approved") {
    url += "&access_token=" + percentEncoded(accessToken, kUnreservedMarks) +
           "&openid=" + percentEncoded(openId, kUnreservedMarks) +
           "&expires_in=" + std::to_string(static_cast<long long>(sessionSeconds));
  }
  return url;
}

void QQClientStandIn::answerProfile(Client& client) {
  if (profileNeverAnswers) return;
  const int code = profileReturnCode;
  nlohmann::json answer = code == 0 ? profile : nlohmann::json{{"ret", code}, {"msg", "stand-in error"}};
  // A listener released meanwhile hears nothing.
  platform().main->async([listener = client.weakListener(), code, answer] {
    if (auto l = listener.lock()) l->qqProfileAnswered(code, answer);
  });
}

bool QQClientStandIn::canHandleOpenURL(const std::string& url) {
  note("canHandleOpenURL " + url);
  auto parsed = URL::parse(url);
  return parsed && lowercased(parsed->scheme) == returnScheme() && parsed->host == "login";
}

bool QQClientStandIn::handleOpenURL(const std::string& url) {
  note("handleOpenURL " + url);
  auto parsed = URL::parse(url);
  if (!parsed || lowercased(parsed->scheme) != returnScheme() || parsed->host != "login") return false;
  auto client = latestClient_.lock();
  auto listener = client ? client->listener() : nullptr;
  if (!listener) return false;
  const std::string result = returnURLParam(url, "result");
  if (result == "approved") {
    client->token_ = returnURLParam(url, "access_token");
    client->openId_ = returnURLParam(url, "openid");
    const double seconds = std::strtod(returnURLParam(url, "expires_in").c_str(), nullptr);
    client->expiration_ = platform().clock->now() + seconds;
    listener->qqLoginSucceeded();
  } else if (result == "cancelled") {
    listener->qqLoginFailed(true);
  } else if (result == "nonetwork") {
    listener->qqLoginFoundNoNetwork();
  } else {
    listener->qqLoginFailed(false);
  }
  return true;
}

bool QQClientStandIn::handleOpenURL(const std::string& url, QQMessageListener& listener) {
  note("message handleOpenURL " + url);
  auto parsed = URL::parse(url);
  if (!parsed || lowercased(parsed->scheme) != returnScheme()) return false;
  if (parsed->host == "share") {
    QQAppMessage response{"share", std::atoi(returnURLParam(url, "result").c_str()), ""};
    listener.qqMessageResponse(response);
    return true;
  }
  if (parsed->host == "request") {
    listener.qqMessageRequest({returnURLParam(url, "type"), 0, returnURLParam(url, "description")});
    return true;
  }
  return false;
}

int QQClientStandIn::sendReqToQZone(const QQNewsItem& news) {
  note("sendReqToQZone " + news.url.value_or("(none)") + " | " + news.title + " | " + news.description +
       " | " + news.previewImageURL.value_or("(none)"));
  StandInContent content{
      "分享到QQ空间",
      {"链接：" + news.url.value_or(""), "标题：" + news.title, "描述：" + news.description,
       "图片：" + news.previewImageURL.value_or("")},
      {{"send", "分享", StandInAction::Key::Enter}, {"cancel", "取消", StandInAction::Key::Escape}}};
  std::weak_ptr<QQClientStandIn> weak = weak_from_this();
  modal_.show(std::move(content), [weak](const std::string& action) {
    auto self = weak.lock();
    if (!self) return;
    self->modal_.close();
    self->sendReturnURL(self->returnScheme() + "://share?result=" + (action == "send" ? "0" : "-4"));
  });
  return 0;
}

void QQClientStandIn::sendReturnURL(const std::string& url) {
  note("return " + url);
  if (auto entry = platform().urlEntry) entry->openURL(url, kSourceApplication);
}

}  // namespace pwk
