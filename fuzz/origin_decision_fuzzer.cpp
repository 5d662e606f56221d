// Who may run bridge commands is decided on the engine's readings of three
// addresses: the page shown, the service's origin and the bundle folder. The
// input is those three addresses, one a line, read the way the test platform's
// web view stands in for the engine; the same lines also go in as raw paths, to
// try the decision on paths that no reader has canonicalised.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "tests/support/ManualRunLoop.h"
#include "tests/support/TestPlatform.h"
#include "web/BridgeAccess.h"

namespace {

using pwk::AddressReading;
using pwk::pageMayUseBridge;

const pwk::test::TestWebView& reader() {
  static pwk::test::ManualRunLoop loop;
  static const pwk::test::TestWebView view({0, 0, 320, 480}, loop);
  return view;
}

std::vector<std::string> segments(const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream stream(path);
  for (std::string part; std::getline(stream, part, '/');) parts.push_back(part);
  return parts;
}

bool hasDotSegment(const std::string& path) {
  for (const auto& part : segments(path)) {
    if (part == "." || part == "..") return true;
  }
  return false;
}

// "/a//b/" as "/a/b": the separators a path may repeat or end with.
std::string collapsed(const std::string& path) {
  std::string out;
  for (const auto& part : segments(path)) {
    if (!part.empty()) out += "/" + part;
  }
  return out;
}

AddressReading file(std::string path) { return {std::nullopt, std::move(path)}; }

void checkReadings(const AddressReading& page, const AddressReading& service, const AddressReading& bundle) {
  const bool allowed = pageMayUseBridge(page, service, bundle);
  if (!page.filePath) {
    // The bundle has no say over a page with an origin, and only the very
    // same origin passes: another protocol, host or port does not.
    PWK_FUZZ_CHECK(pageMayUseBridge(page, service, {}) == allowed);
    if (!allowed) return;
    PWK_FUZZ_CHECK(page.origin && service.origin);
    for (int field = 0; field < 3; ++field) {
      AddressReading other = page;
      if (field == 0) other.origin->protocol += "s";
      if (field == 1) other.origin->host += "x";
      if (field == 2) other.origin->port ^= 1;
      PWK_FUZZ_CHECK(!pageMayUseBridge(other, service, bundle));
    }
    return;
  }
  // The service has no say over a file, and a file passes only inside the
  // bundle folder, both paths canonical.
  PWK_FUZZ_CHECK(pageMayUseBridge(page, {}, bundle) == allowed);
  if (!allowed) return;
  PWK_FUZZ_CHECK(bundle.filePath);
  const std::string& path = *page.filePath;
  const std::string& folder = *bundle.filePath;
  PWK_FUZZ_CHECK(!path.empty() && path[0] == '/' && !folder.empty() && folder[0] == '/');
  PWK_FUZZ_CHECK(!hasDotSegment(path) && !hasDotSegment(folder));
  PWK_FUZZ_CHECK((collapsed(path) + "/").rfind(collapsed(folder) + "/", 0) == 0);
}

// Paths as they come, canonical or not.
void checkRawPaths(const std::string& child, const std::string& folder) {
  checkReadings(file(child), {}, file(folder));
  // Stepping out of the folder never passes, whatever follows.
  PWK_FUZZ_CHECK(!pageMayUseBridge(file(folder + "/../" + child), {}, file(folder)));
  // A plain name under a canonical folder always passes.
  const std::string base = collapsed(folder);
  std::string name = collapsed(child);
  if (base.empty() || folder[0] != '/' || hasDotSegment(folder) || hasDotSegment(child)) return;
  PWK_FUZZ_CHECK(pageMayUseBridge(file(base + name), {}, file(folder)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  std::stringstream stream(text);
  for (std::string line; lines.size() < 3 && std::getline(stream, line);) lines.push_back(line);
  lines.resize(3);
  const auto& [page, service, bundle] = std::tie(lines[0], lines[1], lines[2]);

  const auto& view = reader();
  checkReadings(view.readAddress(page), view.readAddress(service), view.readAddress(bundle));
  checkRawPaths(page, bundle);
  return 0;
}
