#include "standins/StandInScreen.h"

#include <cctype>
#include <cstdio>
#include <map>

#include "app/Process.h"
#include "web/PWKCallbackURL.h"

namespace pwk {

namespace {

// Used when the bundle has lost its page: the screen must still offer its
// actions, or a person could not leave it.
constexpr const char* kBarePage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>{{title}}</title></head>"
    "<body><h1>{{title}}</h1>{{lines}}<nav>{{actions}}</nav></body></html>";

std::string escapedHTML(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Everything but unreserved characters escaped, so that any id survives the
// trip through the page's address and back.
std::string percentEncoded(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

const char* keyName(StandInAction::Key key) {
  switch (key) {
    case StandInAction::Key::Enter:
      return "Enter";
    case StandInAction::Key::Escape:
      return "Escape";
    case StandInAction::Key::None:
      break;
  }
  return nullptr;
}

}  // namespace

// The screen's own web view delegate: it lets the screen's page load, turns
// the page's action addresses into actions, and lets the page go nowhere else.
class StandInScreen::ActionLinks : public WebViewDelegate {
 public:
  ActionLinks(std::weak_ptr<StandInScreen> screen, std::shared_ptr<MainQueue> main)
      : screen_(std::move(screen)), main_(std::move(main)) {}

  bool webViewShouldStartLoadWithRequest(WebView&, const URLRequest& request, NavigationType type) override {
    const std::string prefix = std::string(kActionScheme) + ":";
    if (request.url.rfind(prefix, 0) == 0) {
      auto id = URLDecodedString(request.url.substr(prefix.size()));
      // The action may dismiss the screen and release this web view: it runs
      // once the engine is done asking.
      if (id) {
        main_->async([screen = screen_, id = *id] {
          if (auto s = screen.lock()) s->trigger(id);
        });
      }
      return false;
    }
    // Only the screen's own page loads here; its links are all actions. Its
    // history is refused too: the engine view may have shown an earlier screen.
    return type == NavigationType::Other || type == NavigationType::Reload;
  }
  void webViewDidStartLoad(WebView&) override {}
  void webViewDidFinishLoad(WebView&) override {}
  void webViewDidFailLoadWithError(WebView&, const Error&) override {}

 private:
  std::weak_ptr<StandInScreen> screen_;
  std::shared_ptr<MainQueue> main_;
};

namespace {

// What a screen's page is left with once the screen has gone while something
// still draws its view: its buttons and keys lead nowhere, and nothing else
// loads in it either.
class NoWayOut : public WebViewDelegate {
 public:
  bool webViewShouldStartLoadWithRequest(WebView&, const URLRequest&, NavigationType) override {
    return false;
  }
  void webViewDidStartLoad(WebView&) override {}
  void webViewDidFinishLoad(WebView&) override {}
  void webViewDidFailLoadWithError(WebView&, const Error&) override {}
};

}  // namespace

StandInScreen::StandInScreen(StandInContent content, std::function<void(const std::string&)> onAction)
    : content_(std::move(content)), onAction_(std::move(onAction)) {}

StandInScreen::~StandInScreen() {
  // A web view without a delegate would load the action addresses themselves.
  static const auto noWayOut = std::make_shared<NoWayOut>();
  if (webView_) webView_->setDelegate(noWayOut);
}

std::string StandInScreen::pageFor(const StandInContent& content, const std::string& pageTemplate) {
  std::string lines;
  for (const auto& line : content.lines) lines += "<p>" + escapedHTML(line) + "</p>\n";
  std::string actions;
  for (const auto& action : content.actions) {
    actions +=
        "<a href=\"" + std::string(kActionScheme) + ":" + escapedHTML(percentEncoded(action.id)) + "\"";
    if (const char* key = keyName(action.key)) actions += std::string(" data-key=\"") + key + "\"";
    actions += ">" + escapedHTML(action.label);
    if (action.key == StandInAction::Key::Escape) actions += "<kbd>Esc</kbd>";
    if (action.key == StandInAction::Key::Enter) actions += "<kbd>Enter</kbd>";
    actions += "</a>\n";
  }
  // One pass over the template: text from the content is never searched
  // again, so it can never be taken for a placeholder.
  const std::map<std::string, std::string> values = {
      {"{{title}}", escapedHTML(content.title)}, {"{{lines}}", lines}, {"{{actions}}", actions}};
  std::string page;
  std::size_t at = 0;
  while (at < pageTemplate.size()) {
    auto open = pageTemplate.find("{{", at);
    auto close = open == std::string::npos ? std::string::npos : pageTemplate.find("}}", open);
    if (close == std::string::npos) break;
    auto it = values.find(pageTemplate.substr(open, close + 2 - open));
    page.append(pageTemplate, at, open - at);
    page += it != values.end() ? it->second : pageTemplate.substr(open, close + 2 - open);
    at = close + 2;
  }
  if (at < pageTemplate.size()) page.append(pageTemplate, at);
  return page;
}

void StandInScreen::trigger(const std::string& actionId) {
  bool offered = false;
  for (const auto& action : content_.actions) offered = offered || action.id == actionId;
  if (!offered) return;
  // The action may release this screen; its callback must outlive the call.
  auto keep = weak_from_this().lock();
  auto onAction = onAction_;
  if (onAction) onAction(actionId);
}

void StandInScreen::loadView() {
  auto& p = platform();
  std::string pageTemplate = kBarePage;
  if (auto path = p.bundle->pathForResource("standin", "html")) {
    if (auto text = p.bundle->contentsOfFile(*path)) pageTemplate = *text;
  }
  webView_ = p.ui->makeScreenWebView(p.device->screenBounds());
  links_ = std::make_shared<ActionLinks>(std::static_pointer_cast<StandInScreen>(shared_from_this()), p.main);
  webView_->setDelegate(links_);
  setView(webView_);
  webView_->loadHTMLString(pageFor(content_, pageTemplate), p.bundle->bundleURL());
}

}  // namespace pwk
