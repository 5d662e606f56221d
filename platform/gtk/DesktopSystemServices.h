#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "platform/Dispatch.h"
#include "platform/SystemServices.h"

namespace pwk::gtk {

// The desktop's system services, one small class for each of the platform's.

// The CLIPBOARD selection (what Ctrl+V pastes), not the primary selection.
class ClipboardPasteboard : public Pasteboard {
 public:
  void setString(const std::string& text) override;
  std::string string() override;
};

// Hands an address to the desktop's default handler for its scheme.
class ShowURIOpener : public URLOpener {
 public:
  // window: the window the handler is opened for; may give nullptr.
  explicit ShowURIOpener(std::function<GtkWindow*()> window) : window_(std::move(window)) {}
  bool openURL(const std::string& url) override;

 private:
  std::function<GtkWindow*()> window_;
};

// The desktop plays no sounds: the only sounds the app has belong to the
// pull-to-refresh view, which a desktop with its refresh control never shows,
// and no sound service can be counted on under a desktop session. Playing is
// accepted and silently does nothing.
class SilentSoundPlayer : public SoundPlayer {
 public:
  void play(const std::string&, const std::string&) override {}
};

// A desktop sends no text messages: it says so, and a composer presented
// anyway finishes at once as failed.
class UnavailableMessageComposer : public MessageComposer {
 public:
  explicit UnavailableMessageComposer(std::shared_ptr<MainQueue> main) : main_(std::move(main)) {}
  bool canSendText() override { return false; }
  void present(const std::string& body, std::function<void(int result)> onFinish) override;
  void dismiss(bool) override {}

 private:
  std::shared_ptr<MainQueue> main_;
};

}  // namespace pwk::gtk
