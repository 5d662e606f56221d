#include <gtest/gtest.h>

#include "web/BridgeAccess.h"

namespace pwk {
namespace {

AddressReading at(std::string protocol, std::string host, unsigned port = 0) {
  return {SecurityOrigin{std::move(protocol), std::move(host), port}, std::nullopt};
}
AddressReading file(std::string path) { return {std::nullopt, std::move(path)}; }

// The decision over what the engine has read; what the engine reads of awkward
// addresses is tested on the engine itself.
TEST(BridgeAccess, OnlyTheServiceOriginAndFilesInsideTheBundleFolder) {
  const AddressReading service = at("http", "127.0.0.1", 8123);
  const AddressReading bundle = file("/opt/pellowick/bundle/");
  struct Case {
    const char* what;
    AddressReading page;
    bool allowed;
  };
  const Case cases[] = {
      {"the service", at("http", "127.0.0.1", 8123), true},
      {"another host", at("http", "evil.test", 0), false},
      {"another port", at("http", "127.0.0.1", 8124), false},
      {"the default port", at("http", "127.0.0.1", 0), false},
      {"another protocol", at("https", "127.0.0.1", 8123), false},
      {"a host that only ends like it", at("http", "x127.0.0.1", 8123), false},
      {"no origin (data, about, unreadable)", {}, false},
      {"a bundle page", file("/opt/pellowick/bundle/wifi.html"), true},
      {"deeper in the bundle", file("/opt/pellowick/bundle/img/a.svg"), true},
      {"the bundle folder (a local page's base)", file("/opt/pellowick/bundle/"), true},
      {"the bundle folder without its slash", file("/opt/pellowick/bundle"), true},
      {"a folder beside it with a longer name", file("/opt/pellowick/bundle-evil/x.html"), false},
      {"a file beside it with a longer name", file("/opt/pellowick/bundlex"), false},
      {"the folder above", file("/opt/pellowick/"), false},
      {"another file", file("/etc/passwd"), false},
      {"a path left with \"..\"", file("/opt/pellowick/bundle/../secret.html"), false},
      {"a path left with \".\"", file("/opt/pellowick/bundle/./wifi.html"), false},
      {"a relative path", file("opt/pellowick/bundle/wifi.html"), false},
      {"an empty path", file(""), false},
  };
  for (const auto& c : cases) EXPECT_EQ(pageMayUseBridge(c.page, service, bundle), c.allowed) << c.what;
}

TEST(BridgeAccess, NothingPassesWhenTheServiceOrBundleCannotBeRead) {
  EXPECT_FALSE(pageMayUseBridge(at("http", "m.example"), {}, file("/b/")));
  EXPECT_FALSE(pageMayUseBridge({}, {}, file("/b/")));
  EXPECT_FALSE(pageMayUseBridge(file("/b/x.html"), at("http", "m.example"), {}));
  EXPECT_FALSE(pageMayUseBridge(file("/b/x.html"), at("http", "m.example"), file("b/")));
  // A file is never the service, even where the service's reading holds a path.
  EXPECT_FALSE(pageMayUseBridge(file("/b/x.html"), file("/b/"), {}));
}

// The check a script makes in the page compares with the origin as the page's
// location.origin writes it: no default port, IPv6 hosts in brackets.
TEST(BridgeAccess, TheDocumentCheckNamesTheServiceOriginAsTheEngineWritesIt) {
  const AddressReading bundle = file("/b/");
  const std::pair<AddressReading, const char*> services[] = {
      {at("http", "m.example"), R"(location.origin === "http://m.example")"},
      {at("https", "m.example", 8443), R"(location.origin === "https://m.example:8443")"},
      {at("http", "[::1]", 8123), R"(location.origin === "http://[::1]:8123")"},
  };
  for (const auto& [service, check] : services) {
    EXPECT_EQ(bridgeDocumentCondition(service, "ignored", service, bundle), check);
    EXPECT_FALSE(bridgeDocumentCondition(at("http", "elsewhere.example"), "ignored", service, bundle));
  }
  EXPECT_EQ(scriptGuardedBy("c", "f() // done"), "if (c) {\nf() // done\n}");
}

}  // namespace
}  // namespace pwk
