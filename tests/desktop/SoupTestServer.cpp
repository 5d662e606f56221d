/*
 * A libsoup HTTP server for tests that runs its own GMainContext and loop on a thread of its own.
 * A test sets a reply per path with serve, and handle answers each request from that table. The
 * reply can be plain, chunked, a redirect, dripped one byte per tick, held until release, or never
 * sent. Every request is recorded under the mutex for requests() to copy. Drip and Held objects
 * keep their own reference to a message and delete themselves on its "finished" signal, and the
 * thread ends any left over once the loop stops. The file also holds helpers that run the default
 * main context and build a Process wired to glib queues and the soup loader.
 */
#include "tests/desktop/SoupTestServer.h"

#include <arpa/inet.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <set>

#include "platform/gtk/GlibDispatch.h"
#include "platform/gtk/SoupURLLoader.h"

namespace pwk::test {

// replies, received and released are shared with the test thread and are touched only under mutex.
// drips and helds are touched only on the server thread.
struct SoupTestServer::Impl {
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  std::thread thread;
  mutable std::mutex mutex;
  std::map<std::string, Reply> replies;
  std::vector<ReceivedRequest> received;

  // Header names are lowered so tests can look them up by one spelling. For example,
  // "Content-Type" becomes "content-type". Only ASCII letters change.
  static std::string lower(std::string text) {
    for (char& c : text) c = g_ascii_tolower(c);
    return text;
  }

  // Gives an empty list when the body does not parse as multipart. A part that cannot be fetched
  // is skipped, so indices in the result may not match the wire.
  static std::vector<ReceivedPart> partsOf(SoupMessageHeaders* headers, GBytes* body) {
    std::vector<ReceivedPart> parts;
    SoupMultipart* multipart = soup_multipart_new_from_message(headers, body);
    if (!multipart) return parts;
    for (int i = 0; i < soup_multipart_get_length(multipart); ++i) {
      SoupMessageHeaders* partHeaders = nullptr;
      GBytes* partBody = nullptr;
      if (!soup_multipart_get_part(multipart, i, &partHeaders, &partBody)) continue;
      ReceivedPart part;
      char* disposition = nullptr;
      GHashTable* params = nullptr;
      if (soup_message_headers_get_content_disposition(partHeaders, &disposition, &params)) {
        if (auto* name = static_cast<const char*>(g_hash_table_lookup(params, "name"))) part.name = name;
        if (auto* file = static_cast<const char*>(g_hash_table_lookup(params, "filename")))
          part.filename = file;
        // The disposition and its parameter table come back owned by the caller, so both are freed
        // here.
        g_free(disposition);
        g_hash_table_destroy(params);
      }
      if (const char* type = soup_message_headers_get_content_type(partHeaders, nullptr))
        part.contentType = type;
      gsize size = 0;
      const auto* data = static_cast<const char*>(g_bytes_get_data(partBody, &size));
      // Empty bytes may give null data, so "" with size 0 stands in.
      part.body.assign(data ? data : "", size);
      parts.push_back(std::move(part));
    }
    soup_multipart_free(multipart);
    return parts;
  }

  // Sends one byte of the body per tick until it is all out or the client has
  // gone. Lives on the server's thread; the server ends those still running.
  struct Drip {
    Impl* server;
    SoupServerMessage* message;  // a reference of our own
    std::string body;
    std::size_t sent = 0;
    GSource* timer = nullptr;
    gulong finished = 0;

    static void start(Impl* server, SoupServerMessage* message, const Reply& answer) {
      soup_server_message_set_status(message, static_cast<guint>(answer.status), nullptr);
      SoupMessageHeaders* out = soup_server_message_get_response_headers(message);
      soup_message_headers_set_encoding(out, SOUP_ENCODING_CHUNKED);
      soup_message_headers_set_content_type(out, answer.contentType.c_str(), nullptr);
      // The reference taken here keeps the message alive while the timer still points at it. end()
      // drops it.
      auto* drip = new Drip{server, static_cast<SoupServerMessage*>(g_object_ref(message)), answer.body};
      server->drips.push_back(drip);
      drip->finished = g_signal_connect(
          message, "finished",
          G_CALLBACK(+[](SoupServerMessage*, gpointer data) { static_cast<Drip*>(data)->end(); }), drip);
      // The interval is in whole milliseconds. For example, 0.05 s gives 50 ms per byte, so a
      // 10-byte body takes about half a second, while anything under 0.001 s truncates to 0.
      drip->timer = g_timeout_source_new(static_cast<guint>(answer.dripSeconds * 1000));
      g_source_set_callback(drip->timer, tick, drip, nullptr);
      g_source_attach(drip->timer, server->context);
      // Pausing keeps libsoup from finishing the response with an empty body before the first tick
      // unpauses it.
      soup_server_message_pause(message);
    }

    static gboolean tick(gpointer data) {
      auto* self = static_cast<Drip*>(data);
      SoupMessageBody* out = soup_server_message_get_response_body(self->message);
      // Once every byte is out the timer keeps firing and does nothing. It stops only when end()
      // runs on "finished".
      if (self->sent < self->body.size()) {
        soup_message_body_append(out, SOUP_MEMORY_COPY, &self->body[self->sent++], 1);
        if (self->sent == self->body.size()) soup_message_body_complete(out);
        soup_server_message_unpause(self->message);
      }
      return G_SOURCE_CONTINUE;
    }

    // Erasing from drips first lets the shutdown loop, which always ends drips.back(), make
    // progress. The handler is disconnected before the last unref so "finished" cannot call into a
    // deleted Drip.
    void end() {
      std::erase(server->drips, this);
      g_source_destroy(timer);
      g_source_unref(timer);
      g_signal_handler_disconnect(message, finished);
      g_object_unref(message);
      delete this;
    }
  };
  std::vector<Drip*> drips;

  // A reply whose headers are out and whose body waits for release(path).
  // Lives on the server's thread; the server ends those still waiting.
  struct Held {
    Impl* server;
    SoupServerMessage* message;  // a reference of our own
    std::string path;
    std::string body;
    gulong finished = 0;

    static void start(Impl* server, SoupServerMessage* message, const std::string& path,
                      const Reply& answer) {
      soup_server_message_set_status(message, static_cast<guint>(answer.status), nullptr);
      SoupMessageHeaders* out = soup_server_message_get_response_headers(message);
      soup_message_headers_set_encoding(out, SOUP_ENCODING_CHUNKED);
      soup_message_headers_set_content_type(out, answer.contentType.c_str(), nullptr);
      auto* held =
          new Held{server, static_cast<SoupServerMessage*>(g_object_ref(message)), path, answer.body};
      server->helds.push_back(held);
      held->finished = g_signal_connect(
          message, "finished",
          G_CALLBACK(+[](SoupServerMessage*, gpointer data) { static_cast<Held*>(data)->end(); }), held);
      // Not paused: the headers go out now, and the chunked body waits for
      // its first chunk.
    }

    // The whole body goes out as one chunk and the response completes. An empty body sends only
    // the final chunk.
    void send() {
      SoupMessageBody* out = soup_server_message_get_response_body(message);
      if (!body.empty()) soup_message_body_append(out, SOUP_MEMORY_COPY, body.data(), body.size());
      soup_message_body_complete(out);
      soup_server_message_unpause(message);
    }

    void end() {
      std::erase(server->helds, this);
      g_signal_handler_disconnect(message, finished);
      g_object_unref(message);
      delete this;
    }
  };
  std::vector<Held*> helds;
  // Once a path is here, later requests to it are answered at once instead of held.
  std::set<std::string> released;  // under mutex

  // The matches are gathered first because a reply that finishes runs end(), which erases from
  // helds.
  void sendHeld(const std::string& path) {
    std::vector<Held*> due;
    for (Held* held : helds) {
      if (held->path == path) due.push_back(held);
    }
    for (Held* held : due) held->send();
  }

  // Every request is recorded before it is answered, whatever the reply. Reply kinds are checked
  // in order: held, never, drip, redirect, chunked, then plain. The first that applies wins.
  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    ReceivedRequest request;
    request.method = soup_server_message_get_method(message);
    request.path = path;
    if (const char* query = g_uri_get_query(soup_server_message_get_uri(message))) request.query = query;
    SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) request.headers[lower(name)] = value;
    // The body is flattened once, so the raw text and the multipart parts come from the same
    // bytes.
    GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(message));
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(body, &size));
    request.body.assign(bytes ? bytes : "", size);
    request.parts = partsOf(headers, body);
    g_bytes_unref(body);

    // A path with no reply set gets a 404 with an empty body.
    Reply answer = reply(404, "");
    {
      std::lock_guard lock(self->mutex);
      self->received.push_back(std::move(request));
      auto it = self->replies.find(path);
      if (it != self->replies.end()) answer = it->second;
      // If release already came for this path, the reply is sent at once instead of waiting for a
      // release that will not come again.
      if (answer.held && self->released.count(path)) answer.held = false;
    }
    if (answer.held) {
      Held::start(self, message, path, answer);
      return;
    }
    // The message stays paused with no response, so the client waits until it gives up or the
    // server shuts down.
    if (answer.never) {
      soup_server_message_pause(message);
      return;
    }
    if (answer.dripSeconds > 0) {
      Drip::start(self, message, answer);
      return;
    }
    if (!answer.location.empty()) {
      soup_server_message_set_redirect(message, static_cast<guint>(answer.status), answer.location.c_str());
      return;
    }
    soup_server_message_set_status(message, static_cast<guint>(answer.status), nullptr);
    if (answer.chunked) {
      SoupMessageHeaders* out = soup_server_message_get_response_headers(message);
      soup_message_headers_set_encoding(out, SOUP_ENCODING_CHUNKED);
      soup_message_headers_set_content_type(out, answer.contentType.c_str(), nullptr);
      SoupMessageBody* outBody = soup_server_message_get_response_body(message);
      // The body goes out in 4096-byte chunks. For example, 10000 bytes go as 4096, 4096 and 1808.
      const std::size_t chunk = 4096;
      for (std::size_t at = 0; at < answer.body.size(); at += chunk) {
        soup_message_body_append(outBody, SOUP_MEMORY_COPY, answer.body.data() + at,
                                 std::min(chunk, answer.body.size() - at));
      }
      soup_message_body_complete(outBody);
      return;
    }
    // A plain reply is sent whole with its content type.
    soup_server_message_set_response(message, answer.contentType.c_str(), SOUP_MEMORY_COPY,
                                     answer.body.data(), answer.body.size());
  }
};

// Blocks until the server thread reports its port. Port 0 asks the system for a free one. If the
// address does not parse or listening fails, the port is -1, and the origin ends in ":-1".
SoupTestServer::SoupTestServer(const std::string& address) : impl_(std::make_unique<Impl>()) {
  std::promise<int> port;
  auto portReady = port.get_future();
  impl_->context = g_main_context_new();
  impl_->loop = g_main_loop_new(impl_->context, FALSE);
  impl_->thread = std::thread([this, &port, &address] {
    // Making the context the thread default binds the SoupServer's sources to this loop rather
    // than the global default context.
    g_main_context_push_thread_default(impl_->context);
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, nullptr, Impl::handle, impl_.get(), nullptr);
    GError* error = nullptr;
    GInetAddress* inet = g_inet_address_new_from_string(address.c_str());
    GSocketAddress* where = inet ? g_inet_socket_address_new(inet, 0) : nullptr;
    const bool listening =
        where && soup_server_listen(server, where, static_cast<SoupServerListenOptions>(0), &error);
    if (where) g_object_unref(where);
    if (inet) g_object_unref(inet);
    if (!listening) {
      if (error) g_error_free(error);
      port.set_value(-1);
    } else {
      GSList* uris = soup_server_get_uris(server);
      // The port is read from the first URI the server listens on.
      port.set_value(g_uri_get_port(static_cast<GUri*>(uris->data)));
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
      g_main_loop_run(impl_->loop);
    }
    while (!impl_->drips.empty()) impl_->drips.back()->end();
    while (!impl_->helds.empty()) impl_->helds.back()->end();
    soup_server_disconnect(server);
    g_object_unref(server);
    g_main_context_pop_thread_default(impl_->context);
  });
  origin_ = "http://" + address + ":" + std::to_string(portReady.get());
}

// The quit is run on the server's own context, since its loop blocks that thread. join waits for
// the thread to end leftover replies and drop the server before the loop and context are freed.
SoupTestServer::~SoupTestServer() {
  g_main_context_invoke(
      impl_->context,
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      impl_->loop);
  impl_->thread.join();
  g_main_loop_unref(impl_->loop);
  g_main_context_unref(impl_->context);
}

// A later serve for the same path replaces the reply for requests handled after it.
void SoupTestServer::serve(const std::string& path, Reply reply) {
  std::lock_guard lock(impl_->mutex);
  impl_->replies[path] = std::move(reply);
}

// Marking the path under the lock first means any request handled afterwards is answered at once.
// The hop to the server thread then sends the ones already held. The Call is freed by the destroy
// notify once it has run.
void SoupTestServer::release(const std::string& path) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->released.insert(path);
  }
  struct Call {
    Impl* impl;
    std::string path;
  };
  g_main_context_invoke_full(
      impl_->context, G_PRIORITY_DEFAULT,
      [](gpointer data) {
        auto* call = static_cast<Call*>(data);
        call->impl->sendHeld(call->path);
        return G_SOURCE_REMOVE;
      },
      new Call{impl_.get(), path}, [](gpointer data) { delete static_cast<Call*>(data); });
}

// Returns a copy taken under the lock, so the test can read it while the server thread keeps
// recording.
std::vector<ReceivedRequest> SoupTestServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

int closedLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// Runs the global default main context, blocking per iteration, until done() holds or the deadline
// passes. The 50 ms timer wakes each blocked iteration so the deadline gets checked, so a 2 s
// limit ends within about 2.05 s. The result is done() checked one last time.
bool runMainUntil(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // A wake-up now and then, so that the deadline is seen with nothing to do.
  guint tick = g_timeout_add(
      50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
  return done();
}

// The same main queue goes to both the platform and the SoupURLLoader. The member log is shared
// into the platform.
DesktopProcess::DesktopProcess() {
  Platform platform;
  auto main = std::make_shared<gtk::GlibMainQueue>();
  platform.main = main;
  platform.global = std::make_shared<gtk::GlibGlobalQueue>();
  platform.log = log;
  platform.urlLoader = std::make_shared<gtk::SoupURLLoader>(main);
  process = std::make_unique<Process>(std::move(platform));
}

// Dispatches whatever is pending on the default context without blocking. This runs before members
// are destroyed, so queued callbacks still find process alive.
DesktopProcess::~DesktopProcess() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

}  // namespace pwk::test
