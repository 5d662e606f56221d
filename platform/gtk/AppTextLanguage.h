#pragma once

namespace pwk::gtk {

// Sets the app's own texts (the bar's title, dialogs, the status text, the
// refresh band) in Simplified Chinese, the language of the service's pages,
// whatever the desktop's locale: every widget already in a window of this
// process, and every one put in a window from now on. Formats, such as the
// refresh band's date, still follow the locale.
void setAppTextLanguage();

}  // namespace pwk::gtk
