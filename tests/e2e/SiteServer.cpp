// pwk_site_server: serves a folder on 127.0.0.1 and reports every request.
//
//   pwk_site_server ROOT [PORT]
//
// The first line of output is "listening http://127.0.0.1:PORT" (PORT 0 or
// none picks a free port); after that one line per request:
// "<monotonic microseconds> <method> <path>[?<query>]", flushed at once so that
// a script can wait for a request and time it. Paths under /beacon/ answer 204:
// pages call them to say how far they got. A folder answers its index.html.
#include <libsoup/soup.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string root;
GMainLoop* loop = nullptr;

const char* mimeType(const std::string& path) {
  auto ends = [&](const char* suffix) {
    std::string s = suffix;
    return path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0;
  };
  if (ends(".html")) return "text/html; charset=utf-8";
  if (ends(".css")) return "text/css; charset=utf-8";
  if (ends(".js")) return "text/javascript; charset=utf-8";
  if (ends(".json")) return "application/json; charset=utf-8";
  if (ends(".png")) return "image/png";
  if (ends(".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer) {
  GUri* uri = soup_server_message_get_uri(message);
  const char* query = g_uri_get_query(uri);
  std::printf("%lld %s %s%s%s\n", static_cast<long long>(g_get_monotonic_time()),
              soup_server_message_get_method(message), path, query ? "?" : "", query ? query : "");
  std::fflush(stdout);

  std::string p = path;
  if (p.rfind("/beacon/", 0) == 0) {
    soup_server_message_set_status(message, SOUP_STATUS_NO_CONTENT, nullptr);
    return;
  }
  if (p.find("..") != std::string::npos) {
    soup_server_message_set_status(message, SOUP_STATUS_FORBIDDEN, nullptr);
    return;
  }
  std::string file = root + p;
  if (g_file_test(file.c_str(), G_FILE_TEST_IS_DIR)) {
    if (p.empty() || p.back() != '/') {
      soup_server_message_set_redirect(message, SOUP_STATUS_MOVED_PERMANENTLY, (p + "/").c_str());
      return;
    }
    file += "index.html";
  }
  gchar* data = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(file.c_str(), &data, &length, nullptr)) {
    soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
    return;
  }
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  soup_message_headers_replace(soup_server_message_get_response_headers(message), "Cache-Control",
                               "no-store");
  soup_server_message_set_response(message, mimeType(file), SOUP_MEMORY_TAKE, data, length);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s ROOT [PORT]\n", argv[0]);
    return 2;
  }
  root = argv[1];
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  guint port = argc > 2 ? static_cast<guint>(std::atoi(argv[2])) : 0;

  SoupServer* server = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(server, nullptr, handle, nullptr, nullptr);
  GError* error = nullptr;
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, port);
  if (!soup_server_listen(server, address, static_cast<SoupServerListenOptions>(0), &error)) {
    std::fprintf(stderr, "cannot listen: %s\n", error->message);
    return 1;
  }
  g_object_unref(address);
  g_object_unref(loopback);
  GSList* uris = soup_server_get_uris(server);
  std::printf("listening http://127.0.0.1:%d\n", g_uri_get_port(static_cast<GUri*>(uris->data)));
  std::fflush(stdout);
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

  loop = g_main_loop_new(nullptr, FALSE);
  std::signal(SIGTERM, [](int) { std::_Exit(0); });
  std::signal(SIGINT, [](int) { std::_Exit(0); });
  g_main_loop_run(loop);
  return 0;
}
