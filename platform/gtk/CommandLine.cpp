#include "platform/gtk/CommandLine.h"

namespace pwk::gtk {

void describeCommandLine(GApplication* app) {
  g_application_set_option_context_parameter_string(app, "[URL…]");
  g_application_set_option_context_summary(
      app,
      "Shows the rewards service's pages in a window and runs what they ask of the app.\n"
      "\n"
      "A URL given while the app runs is handed to the running app as a return URL\n"
      "(how the QQ and WeChat clients answer); the new start then ends. A URL that no\n"
      "client claims is answered and dropped.");
  g_application_set_option_context_description(
      app,
      "Environment:\n"
      "  PWK_SERVICE_ORIGIN     the service's origin: http://HOST[:PORT] or https://HOST[:PORT]\n"
      "                         (default: the one built in)\n"
      "  PWK_BUNDLE_DIR         the folder of the app's local pages and images\n"
      "                         (default: bundle/ beside the program, or ../share/pellowick)\n"
      "  XDG_DATA_HOME          holds pellowick/keychain.json (device id, QQ sign-in) and the\n"
      "                         pages' cookies and storage (default: ~/.local/share)\n"
      "  XDG_CONFIG_HOME        holds pellowick/defaults.json (QQ sign-in) (default: ~/.config)\n"
      "  XDG_CACHE_HOME         holds the pages' cache (default: ~/.cache)\n"
      "  PWK_PAGE_LOAD_TIMEOUT  seconds a page may take to bring its document before it fails\n"
      "                         as timed out, shorter than the default of 60\n"
      "  PWK_TEST_NETWORK       for tests: online, offline or metered in place of the system's\n"
      "                         network status, or the path of a file holding one of them\n");
}

namespace {

constexpr const char* kExpected =
    "http://HOST or https://HOST, an optional :PORT and at most a trailing \"/\" "
    "(for example http://127.0.0.1:8080)";

// GUri lets a blank and most other characters through in a host.
bool isHost(const gchar* host) {
  if (!host || !*host) return false;
  if (g_hostname_is_ip_address(host)) return true;
  g_autofree gchar* ascii = g_hostname_to_ascii(host);
  if (!ascii) return false;
  for (const gchar* c = ascii; *c; ++c) {
    if (!g_ascii_isalnum(*c) && *c != '-' && *c != '.' && *c != '_') return false;
  }
  return true;
}

bool isOrigin(const std::string& value) {
  g_autoptr(GUri) parsed = g_uri_parse(value.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return false;
  // GUri hands the scheme back in lower case whatever was written.
  const std::string scheme = g_uri_get_scheme(parsed);
  const std::string path = g_uri_get_path(parsed);
  const gint port = g_uri_get_port(parsed);
  return (scheme == "http" || scheme == "https") && isHost(g_uri_get_host(parsed)) &&
         !g_uri_get_userinfo(parsed) && (port == -1 || port > 0) && (path.empty() || path == "/") &&
         !g_uri_get_query(parsed) && !g_uri_get_fragment(parsed);
}

}  // namespace

std::optional<std::string> serviceOriginProblem(const config::OriginSetting& setting) {
  if (isOrigin(setting.value)) return std::nullopt;
  const std::string where =
      setting.fromEnvironment ? "PWK_SERVICE_ORIGIN" : "the built-in PWK_SERVICE_ORIGIN";
  return "pellowick: " + where + " is \"" + setting.value + "\", not a service origin: expected " + kExpected;
}

}  // namespace pwk::gtk
