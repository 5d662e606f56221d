#include "platform/gtk/SoupURLLoader.h"

#include "platform/gtk/LoadError.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace pwk::gtk {

namespace {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

constexpr gsize kReadChunk = 64 * 1024;

Error urlError(long code, std::string description) {
  return Error{Error::kURLErrorDomain, code, std::move(description)};
}

Error tooLarge() { return urlError(Error::kDataLengthExceedsMaximum, "the response is larger than allowed"); }

SoupSession* newSession(const URLRequest& request) {
  const double seconds =
      request.timeout && *request.timeout > 0 ? *request.timeout : SoupURLLoader::kDefaultTimeout;
  // Whole seconds, rounded up so that a short timeout never becomes none (0).
  const auto timeout = static_cast<guint>(std::ceil(std::min(seconds, 1e6)));
  return soup_session_new_with_options("timeout", timeout, nullptr);
}

// The message for the request, or nothing (and *error) when the address cannot
// be loaded at all. The body is borrowed from the request, which must outlive
// the load.
SoupMessage* newMessage(const URLRequest& request, Error* error) {
  SoupMessage* message = nullptr;
  if (GUri* uri = g_uri_parse(request.url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr)) {
    const char* scheme = g_uri_get_scheme(uri);
    const bool http = g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0;
    if (http && g_uri_get_host(uri) && *g_uri_get_host(uri)) {
      message = soup_message_new_from_uri(request.method.c_str(), uri);
    }
    g_uri_unref(uri);
  }
  if (!message) {
    *error = urlError(Error::kUnsupportedURL, "unsupported URL: " + request.url);
    return nullptr;
  }
  SoupMessageHeaders* headers = soup_message_get_request_headers(message);
  for (const auto& [name, value] : request.headers) {
    soup_message_headers_replace(headers, name.c_str(), value.c_str());
  }
  if (request.cachePolicy == URLRequest::kReloadIgnoringLocalAndRemoteCacheData) {
    if (!soup_message_headers_get_one(headers, "Cache-Control")) {
      soup_message_headers_replace(headers, "Cache-Control", "no-cache");
    }
    if (!soup_message_headers_get_one(headers, "Pragma"))
      soup_message_headers_replace(headers, "Pragma", "no-cache");
  }
  if (request.body) {
    // No content type given: the one among the request's headers stays.
    GBytes* bytes = g_bytes_new_static(request.body->data(), request.body->size());
    soup_message_set_request_body_from_bytes(message, nullptr, bytes);
    g_bytes_unref(bytes);
  }
  return message;
}

bool declaredTooLarge(SoupMessage* message, const std::optional<std::size_t>& limit) {
  SoupMessageHeaders* headers = soup_message_get_response_headers(message);
  return limit && soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
         static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers)) > *limit;
}

URLResponse responseOf(SoupMessage* message) {
  URLResponse response;
  char* url = g_uri_to_string(soup_message_get_uri(message));
  response.url = url;
  g_free(url);
  response.statusCode = static_cast<int>(soup_message_get_status(message));
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, soup_message_get_response_headers(message));
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) response.headers.emplace_back(name, value);
  return response;
}

URLLoadResult failed(Error error) {
  URLLoadResult result;
  result.error = std::move(error);
  return result;
}

URLLoadResult failed(const GError* error) { return failed(errorFromGError(error)); }

URLLoadResult load(const URLRequest& request) {
  Error error;
  GObjectPtr<SoupSession> session(newSession(request));
  GObjectPtr<SoupMessage> message(newMessage(request, &error));
  if (!message) return failed(error);

  GError* gerror = nullptr;
  GObjectPtr<GInputStream> stream(soup_session_send(session.get(), message.get(), nullptr, &gerror));
  if (!stream) {
    URLLoadResult result = failed(gerror);
    g_error_free(gerror);
    return result;
  }
  if (declaredTooLarge(message.get(), request.maxResponseBytes)) return failed(tooLarge());

  std::string body;
  for (;;) {
    const std::size_t used = body.size();
    body.resize(used + kReadChunk);
    gssize got = g_input_stream_read(stream.get(), body.data() + used, kReadChunk, nullptr, &gerror);
    if (got < 0) {
      URLLoadResult result = failed(gerror);
      g_error_free(gerror);
      return result;
    }
    body.resize(used + static_cast<std::size_t>(got));
    if (request.maxResponseBytes && body.size() > *request.maxResponseBytes) return failed(tooLarge());
    if (got == 0) break;
  }
  g_input_stream_close(stream.get(), nullptr, nullptr);

  URLLoadResult result;
  result.response = responseOf(message.get());
  result.data = std::move(body);
  return result;
}

// Makes the calling thread's default context a private one while it lives.
class PrivateContext {
 public:
  PrivateContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~PrivateContext() {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  PrivateContext(const PrivateContext&) = delete;
  PrivateContext& operator=(const PrivateContext&) = delete;

 private:
  GMainContext* context_;
};

}  // namespace

Error errorFromGError(const GError* error) {
  if (!error) return urlError(Error::kUnknown, "unknown error");
  long code = networkErrorCode(error);
  if (error->domain == SOUP_SESSION_ERROR && error->code == SOUP_SESSION_ERROR_REDIRECT_BAD_URI) {
    code = Error::kRedirectToNonExistentLocation;
  }
  return urlError(code, error->message ? error->message : "");
}

SoupURLLoader::SoupURLLoader(std::shared_ptr<MainQueue> main) : main_(std::move(main)) {}

URLLoadResult SoupURLLoader::sendSynchronousRequest(const URLRequest& request) {
  PrivateContext context;
  return load(request);
}

// One asynchronous load, on the main context. It owns itself while libsoup
// holds it: each callback takes it back and either hands it on or ends it.
struct SoupURLLoader::AsyncLoad {
  URLRequest request;  // owns the body that the message borrows
  std::function<void(URLLoadResult)> completion;
  std::shared_ptr<MainQueue> main;
  GObjectPtr<SoupSession> session;
  GObjectPtr<SoupMessage> message;
  GObjectPtr<GInputStream> stream;
  std::string body;

  static void start(std::unique_ptr<AsyncLoad> self) {
    Error error;
    self->session.reset(newSession(self->request));
    self->message.reset(newMessage(self->request, &error));
    if (!self->message) return finish(std::move(self), failed(error));
    AsyncLoad* raw = self.release();
    soup_session_send_async(raw->session.get(), raw->message.get(), G_PRIORITY_DEFAULT, nullptr, onSent, raw);
  }

  static void onSent(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<AsyncLoad> self(static_cast<AsyncLoad*>(data));
    GError* error = nullptr;
    self->stream.reset(soup_session_send_finish(SOUP_SESSION(source), result, &error));
    if (!self->stream) return finishWithGError(std::move(self), error);
    if (declaredTooLarge(self->message.get(), self->request.maxResponseBytes)) {
      return finish(std::move(self), failed(tooLarge()));
    }
    readNext(std::move(self));
  }

  static void readNext(std::unique_ptr<AsyncLoad> self) {
    AsyncLoad* raw = self.release();
    g_input_stream_read_bytes_async(raw->stream.get(), kReadChunk, G_PRIORITY_DEFAULT, nullptr, onRead, raw);
  }

  static void onRead(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<AsyncLoad> self(static_cast<AsyncLoad*>(data));
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    if (!bytes) return finishWithGError(std::move(self), error);
    gsize size = 0;
    const auto* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    self->body.append(chunk ? chunk : "", size);
    g_bytes_unref(bytes);
    const auto& limit = self->request.maxResponseBytes;
    if (limit && self->body.size() > *limit) return finish(std::move(self), failed(tooLarge()));
    if (size > 0) return readNext(std::move(self));

    URLLoadResult done;
    done.response = responseOf(self->message.get());
    done.data = std::move(self->body);
    finish(std::move(self), std::move(done));
  }

  static void finishWithGError(std::unique_ptr<AsyncLoad> self, GError* error) {
    URLLoadResult result = failed(error);
    g_error_free(error);
    finish(std::move(self), std::move(result));
  }

  // The libsoup objects go now; the completion runs on a later turn of the main
  // queue, outside libsoup's callbacks.
  static void finish(std::unique_ptr<AsyncLoad> self, URLLoadResult result) {
    auto main = std::move(self->main);
    auto completion = std::move(self->completion);
    self.reset();
    main->async([completion = std::move(completion), result = std::move(result)]() mutable {
      completion(std::move(result));
    });
  }
};

void SoupURLLoader::sendAsynchronousRequest(const URLRequest& request,
                                            std::function<void(URLLoadResult)> completion) {
  auto load = std::make_unique<AsyncLoad>();
  load->request = request;
  load->completion = std::move(completion);
  load->main = main_;
  // Started from the main queue whatever the calling thread, so that libsoup's
  // callbacks come to the main context. Released unrun with that context, the
  // load goes with it.
  auto held = std::make_shared<std::unique_ptr<AsyncLoad>>(std::move(load));
  main_->async([held] { AsyncLoad::start(std::move(*held)); });
}

}  // namespace pwk::gtk
