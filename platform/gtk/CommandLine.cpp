#include "platform/gtk/CommandLine.h"

#include <arpa/inet.h>

#include <algorithm>
#include <vector>

#include "platform/QuotedText.h"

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

bool isIPLiteral(const std::string& host, int family) {
  unsigned char address[16];
  return inet_pton(family, host.c_str(), address) == 1;
}

// What the engine reads as a number in a host: decimal digits, or "0x" and
// any hexadecimal ones.
bool isNumber(const std::string& text) {
  if (text.size() >= 2 && g_ascii_strncasecmp(text.c_str(), "0x", 2) == 0)
    return std::all_of(text.begin() + 2, text.end(), [](char c) { return g_ascii_isxdigit(c); });
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return g_ascii_isdigit(c); });
}

// A label as names travel: letters, digits and inner hyphens. An A-label
// ("xn--") must also decode to the name it stands for, or the engine refuses it.
bool isLabel(const std::string& label) {
  if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
  if (!std::all_of(label.begin(), label.end(), [](char c) { return g_ascii_isalnum(c) || c == '-'; }))
    return false;
  if (g_ascii_strncasecmp(label.c_str(), "xn--", 4) != 0) return true;
  g_autofree gchar* decoded = g_hostname_to_unicode(label.c_str());
  return decoded && g_hostname_is_non_ascii(decoded);
}

// The host as written, for a name the engine and the URL loader read alike: GUri
// would let blanks through, read full-width letters as ASCII and keep an IPv6
// zone, each of which one of them then fails on.
bool isHost(std::string host) {
  if (isIPLiteral(host, AF_INET) || isIPLiteral(host, AF_INET6)) return true;
  if (!host.empty() && host.back() == '.') host.pop_back();
  if (host.empty() || host.size() > 253) return false;
  std::vector<std::string> labels;
  for (std::size_t start = 0;;) {
    const std::size_t dot = host.find('.', start);
    labels.push_back(host.substr(start, dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  // A name that ends in a number is read as an IPv4 address, and only four
  // parts of 0 to 255 make one.
  return !isNumber(labels.back()) && std::all_of(labels.begin(), labels.end(), isLabel);
}

bool isOrigin(const std::string& value) {
  g_autoptr(GUri) parsed =
      g_uri_parse(value.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS), nullptr);
  if (!parsed) return false;
  // GUri hands the scheme back in lower case whatever was written.
  const std::string scheme = g_uri_get_scheme(parsed);
  const std::string path = g_uri_get_path(parsed);
  const gint port = g_uri_get_port(parsed);
  return (scheme == "http" || scheme == "https") && g_uri_get_host(parsed) &&
         isHost(g_uri_get_host(parsed)) && !g_uri_get_userinfo(parsed) && (port == -1 || port > 0) &&
         (path.empty() || path == "/") && !g_uri_get_query(parsed) && !g_uri_get_fragment(parsed);
}

}  // namespace

std::optional<std::string> serviceOriginProblem(const config::OriginSetting& setting) {
  if (isOrigin(setting.value)) return std::nullopt;
  const std::string where =
      setting.fromEnvironment ? "PWK_SERVICE_ORIGIN" : "the built-in PWK_SERVICE_ORIGIN";
  return "pellowick: " + where + " is " + quotedText(setting.value) + ", not a service origin: expected " +
         kExpected;
}

}  // namespace pwk::gtk
