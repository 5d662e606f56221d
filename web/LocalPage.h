#pragma once

#include <string>

#include "platform/WebView.h"

namespace pwk {

// Loads the bundle's page `name`.html into the web view as HTML whose base is
// the bundle, so that its relative references reach the bundle's files. A
// page that is missing or not UTF-8 is logged and not loaded.
void loadLocalPage(WebView& webView, const std::string& name);

}  // namespace pwk
