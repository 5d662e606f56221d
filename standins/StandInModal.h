#pragma once

#include <functional>
#include <memory>
#include <string>

#include "standins/StandInScreen.h"

namespace pwk {

// The one stand-in screen of an outside client on show, laid over the whole
// window as the client's own app would come to the front.
class StandInModal {
 public:
  // Closes the screen on show first: a client shows one thing at a time.
  void show(StandInContent content, std::function<void(const std::string&)> onAction);
  void close();
  const std::shared_ptr<StandInScreen>& screen() const { return screen_; }

 private:
  std::shared_ptr<StandInScreen> screen_;
};

// Helpers for the stand-ins' return URLs.
std::string lowercased(std::string text);
// A parameter of a return URL, percent-decoded; "" when missing or malformed.
std::string returnURLParam(const std::string& url, const std::string& key);

}  // namespace pwk
