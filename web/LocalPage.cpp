#include "web/LocalPage.h"

#include "app/Process.h"
#include "web/UTF8.h"

namespace pwk {

void loadLocalPage(WebView& webView, const std::string& name) {
  auto& bundle = *platform().bundle;
  auto path = bundle.pathForResource(name, "html");
  auto html = path ? bundle.contentsOfFile(*path) : std::nullopt;
  if (!html || !utf8::isValid(*html)) {
    // A broken bundle: say so once rather than show half a page.
    platform().log->write("local page missing or not UTF-8: " + name);
    return;
  }
  webView.loadHTMLString(*html, bundle.bundleURL());
}

}  // namespace pwk
