#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ViewController.h"
#include "platform/WebView.h"

namespace pwk {

// One choice on a stand-in screen. A key makes the choice from the keyboard.
struct StandInAction {
  std::string id;
  std::string label;
  enum class Key { None, Enter, Escape } key = Key::None;
};

struct StandInContent {
  std::string title;
  std::vector<std::string> lines;
  std::vector<StandInAction> actions;
};

// What every stand-in of an outside client shows: the bundled page "standin"
// in a web view of its own, filled with the content (every text escaped), with
// one button per action. The page's buttons and keys navigate to an address
// of the screen's own, which the screen's web view delegate takes and turns
// into the action; the page's bridge never sees them. The screen's view can be
// presented, pushed, or laid over another view.
class StandInScreen : public ViewController {
 public:
  static constexpr const char* kActionScheme = "standin-action";

  StandInScreen(StandInContent content, std::function<void(const std::string&)> onAction);
  ~StandInScreen() override;

  const StandInContent& content() const { return content_; }
  // As if the person chose the action (tests and the desktop page both end
  // here): onAction runs once with its id. An id the screen does not offer
  // does nothing.
  void trigger(const std::string& actionId);
  void loadView() override;
  std::shared_ptr<WebView> webView() const { return webView_; }

  // The page for the content, from the bundled template.
  static std::string pageFor(const StandInContent& content, const std::string& pageTemplate);

 private:
  class ActionLinks;

  StandInContent content_;
  std::function<void(const std::string&)> onAction_;
  std::shared_ptr<ActionLinks> links_;
  std::shared_ptr<WebView> webView_;
};

}  // namespace pwk
