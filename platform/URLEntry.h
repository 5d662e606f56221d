#pragma once

#include <memory>
#include <string>

#include "platform/Application.h"
#include "platform/Dispatch.h"

namespace pwk {

// Where another app opens one of this app's own URLs (the QQ and WeChat
// clients' return URLs): the system hands the URL to the application delegate
// on a later main-queue turn, never inside the opener's call.
class URLEntry {
 public:
  explicit URLEntry(std::shared_ptr<MainQueue> main) : main_(std::move(main)) {}

  // Held weakly: the application owns its delegate.
  void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

  // Nothing reaches a delegate that is gone or was never set.
  void openURL(const std::string& url, const std::string& sourceApplication) {
    main_->async([delegate = delegate_, url, sourceApplication] {
      if (auto d = delegate.lock()) d->applicationOpenURLSourceApplicationAnnotation(url, sourceApplication);
    });
  }

 private:
  std::shared_ptr<MainQueue> main_;
  std::weak_ptr<ApplicationDelegate> delegate_;
};

}  // namespace pwk
