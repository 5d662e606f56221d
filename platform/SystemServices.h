#pragma once

#include <functional>
#include <string>

namespace pwk {

class Pasteboard {
 public:
  virtual ~Pasteboard() = default;
  virtual void setString(const std::string& text) = 0;
  virtual std::string string() = 0;
};

class URLOpener {
 public:
  virtual ~URLOpener() = default;
  // Asks the system to open the address in another application.
  virtual bool openURL(const std::string& url) = 0;
};

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Plays the bundle sound "name.type".
  virtual void play(const std::string& name, const std::string& type) = 0;
};

// The SMS composer.
class MessageComposer {
 public:
  static constexpr int kResultCancelled = 0;
  static constexpr int kResultSent = 1;
  static constexpr int kResultFailed = 2;

  virtual ~MessageComposer() = default;
  virtual bool canSendText() = 0;
  // Presents a composer with the body and no recipient; onFinish gets its result.
  virtual void present(const std::string& body, std::function<void(int result)> onFinish) = 0;
  virtual void dismiss(bool animated) = 0;
};

}  // namespace pwk
