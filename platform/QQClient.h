#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace pwk {

// A message that the QQ app sends back with a return URL (a request of its own,
// or the response to something the app sent it).
struct QQAppMessage {
  std::string type;
  int result = 0;
  std::string description;
};

// What the login client reports to its session listener, on the main thread.
class QQSessionListener {
 public:
  virtual ~QQSessionListener() = default;
  virtual void qqLoginSucceeded() = 0;
  virtual void qqLoginFailed(bool cancelled) = 0;
  virtual void qqLoginFoundNoNetwork() = 0;
  // The answer to a profile request: 0 for success, and the JSON dictionary.
  virtual void qqProfileAnswered(int returnCode, const nlohmann::json& answer) = 0;
  // Requests and responses of the QQ app that the login client passes on;
  // true when handled.
  virtual bool qqLoginClientRequest(const QQAppMessage& request) = 0;
  virtual bool qqLoginClientResponse(const QQAppMessage& response) = 0;
};

// One login client, made for an app id and a session listener, which it holds
// weakly.
class QQLoginClient {
 public:
  virtual ~QQLoginClient() = default;
  virtual std::string accessToken() const = 0;
  virtual void setAccessToken(const std::string& token) = 0;
  virtual std::string openId() const = 0;
  virtual void setOpenId(const std::string& openId) = 0;
  // Seconds since the epoch, as the platform's clock counts them; nothing
  // before a login or a restore.
  virtual std::optional<double> expirationDate() const = 0;
  virtual void setExpirationDate(double date) = 0;
  virtual bool isSessionValid() const = 0;
  // Starts the sign-in; the outcome reaches the listener later.
  virtual bool authorize(const std::vector<std::string>& permissions, bool inSafari) = 0;
  // Asks for the signed-in user's profile; the answer reaches the listener later.
  virtual bool getUserInfo() = 0;
};

// The class-level face of the login client: making clients and taking the QQ
// app's return URLs for them.
class QQLoginService {
 public:
  virtual ~QQLoginService() = default;
  virtual std::shared_ptr<QQLoginClient> makeLoginClient(const std::string& appId,
                                                         std::weak_ptr<QQSessionListener> listener) = 0;
  virtual bool canHandleOpenURL(const std::string& url) = 0;
  // The client the URL is meant for reports to its listener before this returns.
  virtual bool handleOpenURL(const std::string& url) = 0;
};

// A news item for QQ zone. An address text that is not a valid address gives none.
struct QQNewsItem {
  std::optional<std::string> url;
  std::string title;
  std::string description;
  std::optional<std::string> previewImageURL;
};

// What the message interface reports, on the main thread.
class QQMessageListener {
 public:
  virtual ~QQMessageListener() = default;
  virtual void qqMessageRequest(const QQAppMessage& request) = 0;
  virtual void qqMessageResponse(const QQAppMessage& response) = 0;
  virtual void qqOnlineStatusAnswer(const std::map<std::string, bool>& onlineByUin) = 0;
};

// The message interface: class-level operations that carry messages to and
// from the QQ app.
class QQMessageInterface {
 public:
  virtual ~QQMessageInterface() = default;
  // The listener hears of the URL's message before this returns; it is not kept.
  virtual bool handleOpenURL(const std::string& url, QQMessageListener& listener) = 0;
  // Sends a news item to QQ zone; 0 when it was handed to the QQ app.
  virtual int sendReqToQZone(const QQNewsItem& news) = 0;
};

}  // namespace pwk
