#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/QQClient.h"
#include "standins/StandInModal.h"

namespace pwk {

// Stands in for the QQ client (login client and message interface), which has
// no Linux version. Unless told to keep no record, it records every call, in
// order, in `calls`. A sign-in shows a stand-in sign-in screen; a QQ-zone share
// shows a share sheet. What the person chooses comes back as the phone's QQ
// app would send it: a return URL of the scheme "tencent<app id>" opened
// through the platform's URL entry, which the app routes back here
// (handleOpenURL), and only then does the listener hear of it:
//   tencent<id>://login?state=<value>&result=approved&access_token=..&openid=..&expires_in=86400
//   tencent<id>://login?state=<value>&result=cancelled | failed | nonetwork
//   tencent<id>://share?result=0 (sent) | -4 (cancelled)
// Any local process can open a URL of that scheme, so a sign-in's answer
// carries the one-time value (32 hexadecimal digits) of that sign-in, and only
// the answer of the sign-in that waits for one counts, once. Any other login
// URL, and an approval whose token, open id or expiry (whole seconds, more than
// none) cannot be read, is logged without its token and saves nothing.
// The profile request is answered on a later main-queue turn, as a network
// answer would be.
class QQClientStandIn : public QQLoginService,
                        public QQMessageInterface,
                        public std::enable_shared_from_this<QQClientStandIn> {
 public:
  // How the stand-in answers a sign-in: through its screen (a person, or a
  // test triggering the screen's actions), or at once with a fixed outcome.
  enum class SignIn { Screen, Approve, Cancel, Fail, NoNetwork, NeverAnswer };

  explicit QQClientStandIn(std::string appId);

  // QQLoginService
  std::shared_ptr<QQLoginClient> makeLoginClient(const std::string& appId,
                                                 std::weak_ptr<QQSessionListener> listener) override;
  bool canHandleOpenURL(const std::string& url) override;
  bool handleOpenURL(const std::string& url) override;

  // QQMessageInterface
  bool handleOpenURL(const std::string& url, QQMessageListener& listener) override;
  int sendReqToQZone(const QQNewsItem& news) override;

  std::string returnScheme() const { return "tencent" + appId_; }
  // The screen on show, if any: the sign-in screen or the share sheet.
  std::shared_ptr<StandInScreen> screen() const { return modal_.screen(); }

  std::vector<std::string> calls;
  // Whether calls are recorded. Tests read them; the desktop app has no reader,
  // and there a record would hold every token for as long as the app runs.
  bool keepRecord = true;
  SignIn signIn = SignIn::Screen;
  // What an approved sign-in yields.
  std::string accessToken = "A1B2C3D4E5F60718293A4B5C6D7E8F90";
  std::string openId = "0F1E2D3C4B5A69788796A5B4C3D2E1F0";
  double sessionSeconds = 24 * 60 * 60;
  // The profile answer: its return code (0 for success) and dictionary.
  int profileReturnCode = 0;
  bool profileNeverAnswers = false;
  nlohmann::json profile = sampleProfile();

  static nlohmann::json sampleProfile();

 private:
  class Client;
  friend class Client;

  // The sign-in whose answer is awaited: its one-time value and its client.
  struct WaitingSignIn {
    std::string value;
    std::weak_ptr<Client> client;
  };

  void note(std::string call);
  void authorize(Client& client, const std::vector<std::string>& permissions, bool inSafari);
  void answerProfile(Client& client);
  void sendReturnURL(const std::string& url);
  std::string loginURL(const std::string& value, const std::string& result) const;

  std::string appId_;
  std::optional<WaitingSignIn> waiting_;
  StandInModal modal_;
};

}  // namespace pwk
