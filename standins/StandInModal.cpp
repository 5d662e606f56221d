#include "standins/StandInModal.h"

#include <algorithm>
#include <cctype>

#include "app/Process.h"
#include "web/PWKCallbackURL.h"

namespace pwk {

void StandInModal::show(StandInContent content, std::function<void(const std::string&)> onAction) {
  close();
  screen_ = std::make_shared<StandInScreen>(std::move(content), std::move(onAction));
  platform().ui->navigationHost().presentModal(screen_->view(), true);
}

void StandInModal::close() {
  if (!screen_) return;
  platform().ui->navigationHost().dismissModal(*screen_->view(), true);
  // The screen may be the caller, still running its action: it goes later.
  platform().main->async([old = std::move(screen_)] {});
  screen_.reset();
}

std::string lowercased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string returnURLParam(const std::string& url, const std::string& key) {
  auto raw = PWKCallbackURL(url).getParamNamed(key);
  return raw ? URLDecodedString(*raw).value_or("") : "";
}

}  // namespace pwk
