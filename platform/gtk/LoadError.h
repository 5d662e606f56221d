#pragma once

#include <glib.h>

#include "platform/URLRequest.h"

namespace pwk::gtk {

// The platform's URL error code for what GIO or the resolver reported about
// the network; kUnknown for anything else. Page loads and URL loading share it.
long networkErrorCode(const GError* error);

// The platform's error for a failed page load, from what WebKit, GIO or the
// resolver reported. The original domain and code stay in the description.
Error loadErrorFrom(const GError* error);

}  // namespace pwk::gtk
