// The update manifest is whatever the service's address answered, up to the
// fetch's byte limit: the input is the whole body, as the fetch hands it over.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "tests/support/AppFixture.h"

namespace {

std::optional<std::string> stringField(const nlohmann::json& manifest, const char* key) {
  auto it = manifest.find(key);
  if (it == manifest.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > pwk::FNRAppDelegate::kUpdateManifestMaxBytes) return -1;
  const std::string body(reinterpret_cast<const char*>(data), size);

  pwk::test::AppFixture app;
  const std::string appVersion = app.t.bundle->version;
  app.delegate->fetchedUpdateInfo(body);

  const auto& updates = app.t.alerts->updates;
  PWK_FUZZ_CHECK(updates.size() <= 1);
  PWK_FUZZ_CHECK(app.t.log->lines.empty());
  PWK_FUZZ_CHECK(app.t.urlOpener->opened.empty());

  // Only an object that names a newer version, with its address and texts,
  // asks the user anything; and then with exactly those texts.
  const auto manifest = nlohmann::json::parse(body, nullptr, false);
  const bool usable = !manifest.is_discarded() && manifest.is_object();
  const auto version = usable ? stringField(manifest, "version") : std::nullopt;
  const auto url = usable ? stringField(manifest, "url") : std::nullopt;
  const auto title = usable ? stringField(manifest, "title") : std::nullopt;
  const auto text = usable ? stringField(manifest, "text") : std::nullopt;
  const bool newer = version && url && title && text && *version > appVersion;
  PWK_FUZZ_CHECK(updates.size() == (newer ? 1u : 0u));
  if (!newer) return 0;

  const auto& alert = *updates[0];
  PWK_FUZZ_CHECK(alert.title == *title && alert.message == *text);
  PWK_FUZZ_CHECK(alert.otherTitle == stringField(manifest, "button1").value_or("立即升级"));
  PWK_FUZZ_CHECK(alert.cancelTitle == stringField(manifest, "button2").value_or("下次再说"));
  const auto minversion = stringField(manifest, "minversion");
  PWK_FUZZ_CHECK(alert.cancelHidden == (minversion && !(appVersion > *minversion)));

  // Accepting opens the manifest's address or nothing, never something else.
  updates[0]->tap(false);
  app.t.loop->runUntilIdle();
  const auto& opened = app.t.urlOpener->opened;
  PWK_FUZZ_CHECK(opened.empty() || (opened.size() == 1 && opened[0] == *url));
  return 0;
}
