#include "platform/gtk/SoupURLLoader.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/LoadError.h"

namespace pwk::gtk {

namespace {

constexpr gsize kReadChunk = 64 * 1024;

Error urlError(long code, std::string description) {
  return Error{Error::kURLErrorDomain, code, std::move(description)};
}

Error tooLarge() { return urlError(Error::kDataLengthExceedsMaximum, "the response is larger than allowed"); }

// Seconds; capped so that the milliseconds of the deadline fit its timer.
double timeoutOf(const URLRequest& request) {
  const double seconds =
      request.timeout && *request.timeout > 0 ? *request.timeout : SoupURLLoader::kDefaultTimeout;
  return std::min(seconds, 1e6);
}

SoupSession* newSession(const URLRequest& request) {
  // Whole seconds, rounded up so that a short timeout never becomes none (0).
  const auto timeout = static_cast<guint>(std::ceil(timeoutOf(request)));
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

// Makes the calling thread's default context a private one while it lives.
class PrivateContext {
 public:
  PrivateContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~PrivateContext() {
    // libsoup may still have a little to do after a load (closing a
    // connection); a bounded drain keeps its sources from outliving the context.
    for (int i = 0; i < 100 && g_main_context_iteration(context_, FALSE); ++i) {
    }
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  GMainContext* get() const { return context_; }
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

// One load, driven by callbacks on the context that was the thread's default
// when it started. It owns itself while libsoup holds it: each callback takes
// it back and either hands it on or ends it. A timer on the same context
// cancels whatever step is pending once the request's time is up, so a server
// that keeps the connection busy cannot stretch the load.
struct SoupURLLoader::Load {
  URLRequest request;  // owns the body that the message borrows
  std::function<void(URLLoadResult)> done;
  GObjectPtr<SoupSession> session;
  GObjectPtr<SoupMessage> message;
  GObjectPtr<GInputStream> stream;
  GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
  GSource* deadline = nullptr;
  bool timedOut = false;
  std::string body;

  ~Load() {
    if (deadline) {
      g_source_destroy(deadline);
      g_source_unref(deadline);
    }
  }

  static void start(URLRequest request, std::function<void(URLLoadResult)> done) {
    auto self = std::make_unique<Load>();
    self->request = std::move(request);
    self->done = std::move(done);
    Error error;
    self->session.reset(newSession(self->request));
    self->message.reset(newMessage(self->request, &error));
    if (!self->message) return finish(std::move(self), failed(error));

    self->deadline = g_timeout_source_new(static_cast<guint>(std::ceil(timeoutOf(self->request) * 1000)));
    g_source_set_callback(self->deadline, onDeadline, self.get(), nullptr);
    GMainContext* context = g_main_context_ref_thread_default();
    g_source_attach(self->deadline, context);
    g_main_context_unref(context);

    Load* raw = self.release();
    soup_session_send_async(raw->session.get(), raw->message.get(), G_PRIORITY_DEFAULT,
                            raw->cancellable.get(), onSent, raw);
  }

  // The pending step ends soon after with G_IO_ERROR_CANCELLED.
  static gboolean onDeadline(gpointer data) {
    auto* self = static_cast<Load*>(data);
    self->timedOut = true;
    g_cancellable_cancel(self->cancellable.get());
    return G_SOURCE_REMOVE;
  }

  static void onSent(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Load> self(static_cast<Load*>(data));
    GError* error = nullptr;
    self->stream.reset(soup_session_send_finish(SOUP_SESSION(source), result, &error));
    if (!self->stream) return finishWithGError(std::move(self), error);
    if (declaredTooLarge(self->message.get(), self->request.maxResponseBytes)) {
      return finish(std::move(self), failed(tooLarge()));
    }
    readNext(std::move(self));
  }

  static void readNext(std::unique_ptr<Load> self) {
    Load* raw = self.release();
    g_input_stream_read_bytes_async(raw->stream.get(), kReadChunk, G_PRIORITY_DEFAULT, raw->cancellable.get(),
                                    onRead, raw);
  }

  static void onRead(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Load> self(static_cast<Load*>(data));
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

    URLLoadResult loaded;
    loaded.response = responseOf(self->message.get());
    loaded.data = std::move(self->body);
    finish(std::move(self), std::move(loaded));
  }

  static void finishWithGError(std::unique_ptr<Load> self, GError* error) {
    URLLoadResult result =
        self->timedOut ? failed(urlError(Error::kTimedOut, "the request timed out")) : failed(error);
    g_error_free(error);
    finish(std::move(self), std::move(result));
  }

  // The libsoup objects go before the result is handed on.
  static void finish(std::unique_ptr<Load> self, URLLoadResult result) {
    auto done = std::move(self->done);
    self.reset();
    done(std::move(result));
  }
};

URLLoadResult SoupURLLoader::sendSynchronousRequest(const URLRequest& request) {
  PrivateContext context;
  std::optional<URLLoadResult> result;
  Load::start(request, [&result](URLLoadResult r) { result = std::move(r); });
  while (!result) g_main_context_iteration(context.get(), TRUE);
  return std::move(*result);
}

void SoupURLLoader::sendAsynchronousRequest(const URLRequest& request,
                                            std::function<void(URLLoadResult)> completion) {
  // The completion runs on a later turn of the main queue, outside libsoup's
  // callbacks.
  auto done = [main = main_, completion = std::move(completion)](URLLoadResult result) mutable {
    main->async([completion = std::move(completion), result = std::move(result)]() mutable {
      completion(std::move(result));
    });
  };
  // Started from the main queue whatever the calling thread, so that libsoup's
  // callbacks come to the main context. Released unrun with that context, the
  // load goes with it.
  main_->async(
      [request, done = std::move(done)]() mutable { Load::start(std::move(request), std::move(done)); });
}

}  // namespace pwk::gtk
