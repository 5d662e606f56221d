#pragma once

#include <glib.h>

#include "platform/URLRequest.h"

namespace pwk::gtk {

// The platform's error for a failed page load, from what WebKit, GIO or the
// resolver reported. The original domain and code stay in the description.
Error loadErrorFrom(const GError* error);

}  // namespace pwk::gtk
