#include "user/PWKUser.h"

#include <uuid/uuid.h>

#include <cctype>
#include <cstdlib>
#include <string_view>

#include "app/Process.h"
#include "config/Config.h"
#include "user/QQSessionStore.h"
#include "web/URL.h"
#include "web/UTF8.h"

namespace pwk {

namespace {

bool isWhitespaceOrNewline(char32_t c) {
  // Unicode space separators (Zs).
  if (c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
      c == 0x3000)
    return true;
  return (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

std::optional<std::string> trimmedUTF8(const std::string& bytes) {
  // Code point boundaries with their whitespace flags.
  std::size_t first = bytes.size(), last = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp;
    std::size_t len;
    if (!utf8::decodeAt(bytes, i, cp, len)) return std::nullopt;
    if (!isWhitespaceOrNewline(cp)) {
      if (first == bytes.size()) first = i;
      last = i + len;
    }
    i += len;
  }
  if (first == bytes.size()) return std::string();
  return bytes.substr(first, last - first);
}

float leadingVersionNumber(const std::string& text) {
  // The leading "digits[.digits]" only: "7.1.2" is 7.1.
  std::size_t i = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i == 0) return 0;
  if (i < text.size() && text[i] == '.') {
    std::size_t j = i + 1;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    if (j > i + 1) i = j;
  }
  return std::strtof(text.substr(0, i).c_str(), nullptr);
}

std::optional<std::string> makeUUIDString() {
  uuid_t uuid;
  uuid_generate_random(uuid);
  char text[37];
  uuid_unparse_upper(uuid, text);
  std::string result(text);
  if (result.size() != 36) return std::nullopt;
  return result;
}

std::shared_ptr<PWKUser> PWKUser::sharedUser() {
  auto& process = Process::current();
  if (!process.sharedUser) {
    process.sharedUser = std::shared_ptr<PWKUser>(new PWKUser());
    process.systemVersion = leadingVersionNumber(process.platform().device->systemVersion());
    // The keychain holds the device id and the QQ token, the defaults the rest
    // of the QQ session: what the person is left with when either is lost.
    process.platform().keychain->setWhatALossMeans(
        "this device gets a new device id and QQ sharing asks to sign in again");
    process.platform().defaults->setWhatALossMeans("QQ sharing asks to sign in again");
  }
  return process.sharedUser;
}

float PWKUser::systemVersion() const { return Process::current().systemVersion; }

std::optional<std::string> PWKUser::getUUID() {
  if (!_uuid.empty()) return _uuid;
  auto& keychain = *platform().keychain;
  if (auto stored = keychain.passwordForService(kKeychainService, kKeychainAccount)) {
    _uuid = *stored;
    return _uuid;
  }
  auto made = makeUUIDString();
  if (!made) return std::nullopt;
  // A failed write still leaves this process a stable id; the next one makes another.
  if (const auto write = keychain.setPassword(*made, kKeychainService, kKeychainAccount); !write) {
    platform().log->write("device id not saved (" + write.failure() + "): a new device id at the next start");
  }
  _uuid = *made;
  return _uuid;
}

void PWKUser::initTuiguangID() {
  auto& bundle = *platform().bundle;
  auto path = bundle.pathForResource("sourceid", "dat");
  if (!path) return;
  auto content = bundle.contentsOfFile(*path);
  if (!content) return;
  setTuiguangID(trimmedUTF8(*content));
}

}  // namespace pwk

// ---- QQ login, saved session and login script

namespace pwk {

namespace {

// Letters, digits, and RFC 2396's marks and reserved characters.
constexpr std::string_view kRFC2396Allowed = "-_.!~*'();/?:@&=+$,";

// An address from text as the platform makes one: nothing for text that is
// not a valid address (no scheme, blanks, characters a URL may not hold, a
// broken escape).
std::optional<std::string> urlFromText(const std::string& text) {
  if (!URL::parse(text)) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c <= 0x20 || c >= 0x7F ||
        std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos)
      return std::nullopt;
    if (c == '%' && (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                     !std::isxdigit(static_cast<unsigned char>(text[i + 2]))))
      return std::nullopt;
  }
  return text;
}

}  // namespace

std::string addingPercentEscapes(const std::string& text) { return percentEncoded(text, kRFC2396Allowed); }

std::string javaScriptStringContent(const std::string& text, bool escapeSlashes) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' || c == '\'') {
      out += '\\';
      out += c;
    } else if (c == '/' && escapeSlashes) {
      out += "\\/";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (text.compare(i, 3, "\xE2\x80\xA8") == 0 || text.compare(i, 3, "\xE2\x80\xA9") == 0) {
      // Line and paragraph separators end a string literal in older engines.
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string jsonStringContent(const std::string& text) {
  // nlohmann writes a JSON string with its quotes; bytes that are not UTF-8
  // become U+FFFD rather than an exception.
  std::string quoted = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return quoted.substr(1, quoted.size() - 2);
}

std::string profileValueText(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::shared_ptr<QQLoginClient> PWKUser::qqLoginClient() {
  if (_qqLoginClient) return _qqLoginClient;
  auto service = platform().qqLogin;
  if (!service) return nullptr;
  _qqLoginClient = service->makeLoginClient(config::qqAppId(), weak_from_this());
  _permissions = {"get_user_info", "get_simple_userinfo", "add_share"};
  return _qqLoginClient;
}

bool PWKUser::loadSavedSession() {
  auto& p = platform();
  const auto saved = QQSessionStore(*p.keychain, *p.defaults).load(p.clock->now());
  if (saved.state == QQSessionStore::State::NotWhole) {
    p.log->write("saved QQ session refused: its parts are not all of one sign-in");
  }
  if (saved.state != QQSessionStore::State::Whole) return false;
  auto client = qqLoginClient();
  if (!client) return false;
  client->setAccessToken(saved.session.accessToken);
  client->setOpenId(saved.session.openId);
  client->setExpirationDate(saved.session.expirationDate);
  return client->isSessionValid();
}

void PWKUser::loginQQWithCompletionHandler(CompletionHandler completion) {
  _completionHandler = std::move(completion);
  if (auto client = qqLoginClient()) client->authorize(_permissions, false);
}

void PWKUser::callCompletionHandler(bool success) {
  // A copy: the completion may start another login, which replaces the kept one.
  if (auto completion = _completionHandler) completion(success);
}

void PWKUser::qqLoginSucceeded() {
  auto client = qqLoginClient();
  if (!client) return;
  auto& p = platform();
  // The person has signed in all the same: only a later start misses the session.
  if (const auto saved = QQSessionStore(*p.keychain, *p.defaults)
                             .save(client->accessToken(), client->openId(), client->expirationDate());
      !saved) {
    p.log->write("QQ session not saved whole (" + saved.failure() + "): the next start will not restore it");
  }
  showStatusString("请稍候...", 10.0);
  client->getUserInfo();
}

void PWKUser::qqLoginFailed(bool cancelled) {
  showStatusString(cancelled ? "登录取消" : "登录失败");
  callCompletionHandler(false);
}

void PWKUser::qqLoginFoundNoNetwork() {
  showStatusString("登录失败");
  callCompletionHandler(false);
}

void PWKUser::qqProfileAnswered(int returnCode, const nlohmann::json& answer) {
  hideHUD();
  nlohmann::json profile = nlohmann::json::object();
  if (returnCode == 0 && answer.is_object()) profile = answer;
  setUserInfo(std::move(profile));
  showStatusString("登录成功");
  callCompletionHandler(true);
}

std::string PWKUser::composeJSScript(const std::string& backURL) {
  const std::string deviceId = sharedUser()->getUUID().value_or("");
  auto client = qqLoginClient();
  const std::string token = client ? client->accessToken() : "";
  const std::string openId = client ? client->openId() : "";
  // The object text is JSON inside a single-quoted script string: each text is
  // escaped for JSON, then the whole for the string literal. Values keep
  // their "/" written "\/".
  std::string pieces =
      "\"token\":\"" + javaScriptStringContent(jsonStringContent(addingPercentEscapes(token))) +
      "\",\"openid\":\"" + javaScriptStringContent(jsonStringContent(addingPercentEscapes(openId))) + "\"";
  if (_userInfo && _userInfo->is_object()) {
    for (const auto& [key, value] : _userInfo->items()) {
      pieces += ",\"" + javaScriptStringContent(jsonStringContent(key)) + "\":\"" +
                javaScriptStringContent(jsonStringContent(profileValueText(value)), true) + "\"";
    }
  }
  return "appqqapplogin('1', '" + javaScriptStringContent(backURL) + "', '" +
         javaScriptStringContent(deviceId) + "', '', '{" + pieces + "}')";
}

std::string PWKUser::composeLoginUrl(const std::string& backURL) {
  auto client = qqLoginClient();
  std::string pieces = "\"token\":\"" + addingPercentEscapes(client ? client->accessToken() : "") +
                       "\",\"openid\":\"" + addingPercentEscapes(client ? client->openId() : "") + "\"";
  if (_userInfo && _userInfo->is_object()) {
    for (const auto& [key, value] : _userInfo->items())
      pieces += ",\"" + key + "\":\"" + profileValueText(value) + "\"";
  }
  return "http://" + config::secondSiteHost() +
         "/app/qq/android/?type=login&ckurl=" + addingPercentEscapes(backURL) +
         "&phoneid=1&did=" + getUUID().value_or("") + "&" + addingPercentEscapes("qqlogin={" + pieces + "}");
}

void PWKUser::showStatusString(const std::string& text) { showStatusString(text, 1.0); }

void PWKUser::showStatusString(const std::string& text, double timeout) {
  if (auto overlay = platform().statusOverlay) overlay->showStatusString(text, timeout);
}

void PWKUser::hideHUD() {
  if (auto overlay = platform().statusOverlay) overlay->hideHUD();
}

// ---- QQ-zone share

void PWKUser::addShareToQQZone(const std::string& url, const std::string& title,
                               const std::string& description, const std::string& image) {
  auto client = qqLoginClient();
  if ((client && client->isSessionValid()) || loadSavedSession()) {
    internalAddShareToQQZone(url, title, description, image);
    return;
  }
  // The user object lives as long as the process; weak only so that nothing
  // holds itself.
  std::weak_ptr<PWKUser> weak = weak_from_this();
  loginQQWithCompletionHandler([weak, url, title, description, image](bool success) {
    auto self = weak.lock();
    if (success && self) self->internalAddShareToQQZone(url, title, description, image);
  });
}

void PWKUser::internalAddShareToQQZone(const std::string& url, const std::string& title,
                                       const std::string& description, const std::string& image) {
  auto messages = platform().qqMessages;
  if (!messages) return;
  messages->sendReqToQZone({urlFromText(url), title, description, urlFromText(image)});
}

}  // namespace pwk
