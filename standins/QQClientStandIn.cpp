/*
 * Stands in for the QQ app's sign-in and sharing. Login clients made here pass their authorize
 * calls to the owner, which either shows a modal screen or answers at once, as signIn chooses.
 * Every answer comes back as a return URL opened through the platform's URL entry. handleOpenURL
 * accepts only the URL that carries the state value of the single waiting sign-in; it then writes
 * the token, open id and expiry into that client and tells the client's listener. Profile answers
 * arrive later on the main queue, and every call is noted in order while keepRecord is set.
 */
#include "standins/QQClientStandIn.h"

#include <sys/random.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <random>

#include "app/Process.h"
#include "web/PWKCallbackURL.h"
#include "web/URL.h"

namespace pwk {

namespace {

constexpr const char* kSourceApplication = "com.tencent.mqq";

// Puts the separator only between items: {"a","b"} with "," gives "a,b", and an empty list gives
// "".
std::string joined(const std::vector<std::string>& items, const char* separator) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : separator) + item;
  return out;
}

// 128 bits from the kernel's generator, as hexadecimal text: what no other
// process can guess.
std::string oneTimeValue() {
  unsigned char bytes[16];
  std::size_t got = 0;
  // Retries after EINTR and after short reads until all 16 bytes are filled; any other error ends
  // the loop early.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      break;
    }
  }
  // If the kernel call fell short, std::random_device refills all 16 bytes rather than only the
  // missing ones.
  if (got < sizeof bytes) {
    std::random_device device;
    for (auto& byte : bytes) byte = static_cast<unsigned char>(device());
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  // Each byte becomes two lowercase hex digits, high nibble first, so the text is always 32
  // characters long; byte 0x3a gives "3a".
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xf];
  }
  return text;
}

// Takes as long for every text of the same length: how far a guess matched
// must not show.
bool sameValue(const std::string& a, const std::string& b) {
  // Texts of unequal length return at once, so only their length can show.
  if (a.size() != b.size()) return false;
  unsigned char differ = 0;
  // ORs together the XOR of every pair of bytes without stopping early; one differing byte leaves
  // differ nonzero.
  for (std::size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

// The parts of an approved return URL: the token, the open id and the lifetime in seconds.
struct Approval {
  std::string token;
  std::string openId;
  long long seconds = 0;
};

// What an approval grants, only when all of it reads: a token and an open id
// that decode and are not empty, and an expiry of whole seconds, more than none.
std::optional<Approval> readApproval(const std::string& url) {
  const PWKCallbackURL parsed(url);
  // A parameter counts only when it is present, decodes, and is non-empty after decoding.
  auto text = [&](const char* key) -> std::optional<std::string> {
    auto raw = parsed.getParamNamed(key);
    auto decoded = raw ? URLDecodedString(*raw) : std::nullopt;
    if (!decoded || decoded->empty()) return std::nullopt;
    return decoded;
  };
  auto token = text("access_token"), openId = text("openid");
  // expires_in is not percent-decoded, so it must be plain digits as it stands.
  auto expiry = parsed.getParamNamed("expires_in");
  if (!token || !openId || !expiry) return std::nullopt;
  long long seconds = 0;
  const char* end = expiry->data() + expiry->size();
  // The whole text must parse: "3600" gives 3600, "3600s" stops short, "0" and "-5" fail the
  // positive check, and a value too large for long long reports an error.
  auto [stop, error] = std::from_chars(expiry->data(), end, seconds);
  if (error != std::errc() || stop != end || seconds <= 0) return std::nullopt;
  return Approval{*token, *openId, seconds};
}

}  // namespace

// The login client handed to the app. It holds the session values and forwards authorize and
// getUserInfo to its owner, which it holds weakly and which may be gone; as a friend, the owner
// writes the session directly after an approval.
class QQClientStandIn::Client : public QQLoginClient, public std::enable_shared_from_this<Client> {
 public:
  Client(std::weak_ptr<QQClientStandIn> owner, std::weak_ptr<QQSessionListener> listener)
      : owner_(std::move(owner)), listener_(std::move(listener)) {}

  std::string accessToken() const override { return token_; }
  // Only the call name is noted, never the token itself.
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
  // Valid only with a non-empty token and an expiry later than the platform clock's now; a fresh
  // client has neither.
  bool isSessionValid() const override {
    return !token_.empty() && expiration_ && *expiration_ > platform().clock->now();
  }
  bool authorize(const std::vector<std::string>& permissions, bool inSafari) override {
    // Returns true even when the owner is gone and nothing happens.
    if (auto owner = owner_.lock()) owner->authorize(*this, permissions, inSafari);
    return true;
  }
  // Returns false only when the owner is gone; otherwise the profile comes later through the
  // listener.
  bool getUserInfo() override {
    auto owner = owner_.lock();
    if (!owner) return false;
    owner->note("getUserInfo");
    owner->answerProfile(*this);
    return true;
  }

  // May be null once the listener is released, so callers check before using it.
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
  // The appId given here is only noted; the screens show the owner's appId_.
  return std::make_shared<Client>(weak_from_this(), std::move(listener));
}

void QQClientStandIn::authorize(Client& client, const std::vector<std::string>& permissions, bool inSafari) {
  note("authorize " + joined(permissions, ",") + (inSafari ? " inSafari" : ""));
  // A new sign-in: an earlier one's answer no longer counts.
  waiting_ = WaitingSignIn{oneTimeValue(), client.weak_from_this()};
  const std::string value = waiting_->value;
  // Screen waits for the person's choice; Approve, Cancel, Fail and NoNetwork answer at once with
  // that result; NeverAnswer leaves the sign-in waiting.
  switch (signIn) {
    case SignIn::Screen: {
      StandInContent content{"QQ 登录",
                             {"QQ", "应用 " + appId_ + " 请求以下权限：", joined(permissions, "、")},
                             {{"approve", "授权并登录", StandInAction::Key::Enter},
                              {"cancel", "取消", StandInAction::Key::Escape}}};
      std::weak_ptr<QQClientStandIn> weak = weak_from_this();
      modal_.show(std::move(content), [weak, value](const std::string& action) {
        auto self = weak.lock();
        if (!self) return;
        self->modal_.close();
        self->sendReturnURL(self->loginURL(value, action == "approve" ? "approved" : "cancelled"));
      });
      break;
    }
    case SignIn::Approve:
      sendReturnURL(loginURL(value, "approved"));
      break;
    case SignIn::Cancel:
      sendReturnURL(loginURL(value, "cancelled"));
      break;
    case SignIn::Fail:
      sendReturnURL(loginURL(value, "failed"));
      break;
    case SignIn::NoNetwork:
      sendReturnURL(loginURL(value, "nonetwork"));
      break;
    case SignIn::NeverAnswer:
      break;
  }
}

std::string QQClientStandIn::loginURL(const std::string& value, const std::string& result) const {
  std::string url = returnScheme() + "://login?state=" + value + "&result=" + result;
  if (result == "approved") {
    // Only an approval carries the session. sessionSeconds is cut to whole seconds, so a value of
    // 0.5 gives expires_in=0, which readApproval rejects as a failed login.
    url += "&access_token=" + percentEncoded(accessToken, kUnreservedMarks) +
           "&openid=" + percentEncoded(openId, kUnreservedMarks) +
           "&expires_in=" + std::to_string(static_cast<long long>(sessionSeconds));
  }
  return url;
}

void QQClientStandIn::answerProfile(Client& client) {
  // With profileNeverAnswers set, the listener never hears anything back.
  if (profileNeverAnswers) return;
  const int code = profileReturnCode;
  // Code 0 sends the stored profile; any other code sends an object with that ret value and a
  // fixed msg instead.
  nlohmann::json answer = code == 0 ? profile : nlohmann::json{{"ret", code}, {"msg", "stand-in error"}};
  // A listener released meanwhile hears nothing.
  platform().main->async([listener = client.weakListener(), code, answer] {
    if (auto l = listener.lock()) l->qqProfileAnswered(code, answer);
  });
}

bool QQClientStandIn::canHandleOpenURL(const std::string& url) {
  note("canHandleOpenURL " + url);
  auto parsed = URL::parse(url);
  // Only the scheme is lowercased before the compare, so the host must be exactly "login".
  return parsed && lowercased(parsed->scheme) == returnScheme() && parsed->host == "login";
}

bool QQClientStandIn::handleOpenURL(const std::string& url) {
  note("handleOpenURL " + url);
  auto parsed = URL::parse(url);
  if (!parsed || lowercased(parsed->scheme) != returnScheme() || parsed->host != "login") return false;
  // Any local process can open a URL of this scheme: only the answer of the
  // sign-in that waits for one counts, and only once.
  const auto value = PWKCallbackURL(url).getParamNamed("state");
  // With no waiting sign-in, no state parameter, or a mismatch, the URL is refused and logged, and
  // the waiting sign-in stays in place.
  if (!waiting_ || !value || !sameValue(*value, waiting_->value)) {
    platform().log->write("QQ login return URL refused: no sign-in waits for it");
    return false;
  }
  auto client = waiting_->client.lock();
  // Cleared before the client and listener are checked, so the same URL is refused afterwards even
  // when neither is still alive.
  waiting_.reset();
  auto listener = client ? client->listener() : nullptr;
  if (!listener) return false;
  // Any result other than the three known ones, including a missing one, counts as a plain
  // failure.
  const std::string result = returnURLParam(url, "result");
  if (result == "approved") {
    auto approval = readApproval(url);
    if (!approval) {
      platform().log->write("QQ login failed: its approval has no readable access token, open id or expiry");
      listener->qqLoginFailed(false);
      // A malformed approval still returns true: the URL was handled, as a failed login.
      return true;
    }
    client->token_ = std::move(approval->token);
    client->openId_ = std::move(approval->openId);
    // The expiry is absolute: a clock reading of 1000 and a grant of 3600 seconds give 4600.
    client->expiration_ = platform().clock->now() + static_cast<double>(approval->seconds);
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

// Message URLs check no state value. A missing or non-numeric share result reads as 0 through
// atoi, the same code a sent share returns.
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

// Returns 0 at once; the outcome comes later as a share return URL with result 0 when sent and -4
// when cancelled.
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
  // Without a URL entry the return URL is only noted and goes nowhere.
  if (auto entry = platform().urlEntry) entry->openURL(url, kSourceApplication);
}

}  // namespace pwk
