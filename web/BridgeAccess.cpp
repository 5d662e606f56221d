#include "web/BridgeAccess.h"

#include <filesystem>
#include <nlohmann/json.hpp>

namespace pwk {

namespace {

// Canonical paths only: a "." or ".." left in either one means it was not
// canonicalised, and a prefix test on it would say nothing.
bool isCanonical(const std::filesystem::path& path) {
  if (!path.is_absolute()) return false;
  for (const auto& part : path) {
    if (part == "." || part == "..") return false;
  }
  return true;
}

bool isInside(const std::string& file, const std::string& folder) {
  const std::filesystem::path f(file), d(folder);
  if (!isCanonical(f) || !isCanonical(d)) return false;
  auto fi = f.begin();
  for (auto di = d.begin(); di != d.end(); ++di) {
    // "/bundle/" ends in an empty part; "/bundle" and "/bundle/" are one folder.
    if (di->empty() && std::next(di) == d.end()) break;
    if (fi == f.end() || *fi != *di) return false;
    ++fi;
  }
  return true;
}

// A script string literal of the text: escaped to ASCII, so that no character of
// the text can end the literal or the line. Bytes that are not UTF-8 become
// U+FFFD, which no document's address holds: the check then fails, as it should.
std::string scriptLiteral(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// An origin as a document's location.origin gives it.
std::string serialized(const SecurityOrigin& origin) {
  std::string text = origin.protocol + "://" + origin.host;
  if (origin.port != 0) text += ":" + std::to_string(origin.port);
  return text;
}

}  // namespace

bool pageMayUseBridge(const AddressReading& page, const AddressReading& service,
                      const AddressReading& bundleFolder) {
  if (page.filePath) return bundleFolder.filePath && isInside(*page.filePath, *bundleFolder.filePath);
  return page.origin && service.origin && *page.origin == *service.origin;
}

std::optional<std::string> bridgeDocumentCondition(const AddressReading& page, const std::string& pageAddress,
                                                   const AddressReading& service,
                                                   const AddressReading& bundleFolder) {
  if (!pageMayUseBridge(page, service, bundleFolder)) return std::nullopt;
  if (page.filePath) return "location.href === " + scriptLiteral(pageAddress);
  return "location.origin === " + scriptLiteral(serialized(*service.origin));
}

std::string scriptGuardedBy(const std::string& condition, const std::string& script) {
  // The script on lines of its own: a comment at its end cannot swallow the brace.
  return "if (" + condition + ") {\n" + script + "\n}";
}

}  // namespace pwk
