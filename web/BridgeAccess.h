#pragma once

#include <optional>
#include <string>

#include "platform/AddressReading.h"

namespace pwk {

// Whether the page shown may run bridge commands: a document of the service's
// origin, or a file inside the bundle folder. Every value is the web engine's
// own reading (the shown document's, the configured service origin's and the
// bundle folder's), so that no parser of ours decides who is who.
bool pageMayUseBridge(const AddressReading& page, const AddressReading& service,
                      const AddressReading& bundleFolder);

// A script's check, made in the page as the script runs, that the document it
// runs in is the one pageMayUseBridge allowed: the app decides on the document
// committed a moment ago, and another one may commit before the script
// reaches the page. Nothing when the page may not use the bridge.
// pageAddress is the address of the document `page` was read from: a bundle
// page passes only as that very document, since every file shares one origin.
// The check reads only what no page can redefine: the window's `location` and
// the Location object's own `origin` and `href` cannot be replaced, shadowed
// or reconfigured, and `===` calls nothing of the page's.
std::optional<std::string> bridgeDocumentCondition(const AddressReading& page, const std::string& pageAddress,
                                                   const AddressReading& service,
                                                   const AddressReading& bundleFolder);

// `script`, run only where `condition` holds: the check and the script are one
// task of the page, with no moment between them for another document to commit.
std::string scriptGuardedBy(const std::string& condition, const std::string& script);

}  // namespace pwk
