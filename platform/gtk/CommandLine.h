#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>

#include "config/Config.h"

namespace pwk::gtk {

// What `pellowick --help` says beyond GTK's own options: the URL argument and
// the settings the app reads from its environment.
void describeCommandLine(GApplication* app);

// The one line to print, naming the setting, its value and the form it must
// have, when the service origin is not an http or https origin; nothing when it
// is. Anything else would only show up later as a network fault on every page,
// or as paths appended to a path.
std::optional<std::string> serviceOriginProblem(const config::OriginSetting& setting);

}  // namespace pwk::gtk
