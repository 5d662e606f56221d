#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/QQClient.h"

namespace pwk {

// The process-wide user object: the identity the app hands to the service's
// pages, the QQ login with its saved session and profile, and the QQ-zone share.
class PWKUser : public QQSessionListener,
                public QQMessageListener,
                public std::enable_shared_from_this<PWKUser> {
 public:
  static constexpr const char* kKeychainService = "com.pellowick.pellowick";
  static constexpr const char* kKeychainAccount = "user";
  // The saved QQ session's keys are QQSessionStore's. The access token is a
  // secret: it lives in the keychain, never in the plain user defaults.

  using CompletionHandler = std::function<void(bool)>;

  static std::shared_ptr<PWKUser> sharedUser();

  // The device id: from the keychain, or a new upper-case UUID written there.
  // Nothing only when no UUID could be made.
  std::optional<std::string> getUUID();
  // Loads the promotion id from the bundle file "sourceid.dat".
  void initTuiguangID();
  // The OS version's leading number, read once when the shared instance is made.
  float systemVersion() const;

  const std::optional<std::string>& tuiguangID() const { return _tuiguangID; }
  void setTuiguangID(std::optional<std::string> id) { _tuiguangID = std::move(id); }

  // QQ login. The client is made on first use; nothing when the platform has
  // no QQ client.
  std::shared_ptr<QQLoginClient> qqLoginClient();
  void setQqLoginClient(std::shared_ptr<QQLoginClient> client) { _qqLoginClient = std::move(client); }
  // Restores the saved session into the login client when it has not expired;
  // whether the client then holds a valid session.
  bool loadSavedSession();
  // Keeps the completion in place of any earlier one (which is never called)
  // and starts a new sign-in.
  void loginQQWithCompletionHandler(CompletionHandler completion);
  // Runs the kept completion, which stays kept.
  void callCompletionHandler(bool success);
  // The script that hands the login and profile to the page.
  std::string composeJSScript(const std::string& backURL);
  // A login address on the second mobile site (nothing calls it).
  std::string composeLoginUrl(const std::string& backURL);
  void showStatusString(const std::string& text);
  void showStatusString(const std::string& text, double timeout);
  void hideHUD();
  // The latest profile answer's dictionary; absent before the first.
  const std::optional<nlohmann::json>& userInfo() const { return _userInfo; }
  void setUserInfo(std::optional<nlohmann::json> info) { _userInfo = std::move(info); }
  const std::vector<std::string>& permissions() const { return _permissions; }

  // QQ-zone share: at once with a session (current or saved), else after a login.
  void addShareToQQZone(const std::string& url, const std::string& title, const std::string& description,
                        const std::string& image);
  void internalAddShareToQQZone(const std::string& url, const std::string& title,
                                const std::string& description, const std::string& image);

  // The login client's session listener.
  void qqLoginSucceeded() override;
  void qqLoginFailed(bool cancelled) override;
  void qqLoginFoundNoNetwork() override;
  void qqProfileAnswered(int returnCode, const nlohmann::json& answer) override;
  bool qqLoginClientRequest(const QQAppMessage&) override { return true; }
  bool qqLoginClientResponse(const QQAppMessage&) override { return true; }

  // The message interface's listener: nothing to do for any of them.
  void qqMessageRequest(const QQAppMessage&) override {}
  void qqMessageResponse(const QQAppMessage&) override {}
  void qqOnlineStatusAnswer(const std::map<std::string, bool>&) override {}

 private:
  std::vector<std::string> _permissions;
  CompletionHandler _completionHandler;
  std::string _uuid;
  std::optional<std::string> _tuiguangID;
  std::optional<nlohmann::json> _userInfo;
  std::shared_ptr<QQLoginClient> _qqLoginClient;
};

// The login script's object text and arguments, written so that no text from
// outside (a nickname, a back URL) can change what the script does.
// A single-quoted JavaScript string literal's content; with escapeSlashes "/"
// is written "\/" as well.
std::string javaScriptStringContent(const std::string& text, bool escapeSlashes = false);
// A JSON string's content (no quotes), "/" left as it is.
std::string jsonStringContent(const std::string& text);
// The text form of a profile value: texts as they are, numbers in decimal,
// anything else as its JSON text.
std::string profileValueText(const nlohmann::json& value);
// Percent-escapes what RFC 2396 does not allow in a URI, UTF-8 byte by byte.
std::string addingPercentEscapes(const std::string& text);

// Trims the whitespace-and-newline set of the platform (Unicode space
// separators, U+0009 to U+000D, U+0085, U+2028, U+2029) from both ends of UTF-8
// text. Nothing when the bytes are not valid UTF-8.
std::optional<std::string> trimmedUTF8(const std::string& bytes);

// The leading decimal number of a version text: "7.1.2" gives 7.1, "x" gives 0.
float leadingVersionNumber(const std::string& text);

// A new random UUID as 36 upper-case characters, or nothing.
std::optional<std::string> makeUUIDString();

}  // namespace pwk
