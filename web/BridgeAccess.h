#pragma once

#include "platform/AddressReading.h"

namespace pwk {

// Whether the page shown may run bridge commands: a document of the service's
// origin, or a file inside the bundle folder. Every value is the web engine's
// own reading (the shown document's, the configured service origin's and the
// bundle folder's), so that no parser of ours decides who is who.
bool pageMayUseBridge(const AddressReading& page, const AddressReading& service,
                      const AddressReading& bundleFolder);

}  // namespace pwk
