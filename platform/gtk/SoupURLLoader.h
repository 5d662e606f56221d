#pragma once

#include <glib.h>

#include <functional>
#include <memory>

#include "platform/Dispatch.h"
#include "platform/URLLoader.h"

namespace pwk::gtk {

// URL loading on libsoup 3.
//
// Each load has a session of its own: libsoup sets timeouts per session, and a
// session belongs to the thread (context) that made it. That also keeps loads
// from sharing connections or cookies, which nothing here needs.
//
// - sendSynchronousRequest blocks the calling thread, any thread: it runs the
//   same load as the asynchronous form on a private GMainContext pushed for
//   the duration, so it neither needs nor disturbs the main loop (a
//   main-thread caller freezes the UI meanwhile).
// - sendAsynchronousRequest starts the load on the main context and hands the
//   result to the main queue; it may be called from any thread.
//
// The request's timeout (60 s when unset) bounds the whole load, from sending
// to the last byte of the body: a load still running then fails with
// kTimedOut, however steadily the server keeps sending. Cache policy 4 sends "no-cache" to
// the server and intermediaries; there is no local cache to bypass. A non-2xx
// status is a response with its body, not an error. Failures carry the codes of
// platform/URLRequest.h in NSURLErrorDomain.
class SoupURLLoader : public URLLoader {
 public:
  explicit SoupURLLoader(std::shared_ptr<MainQueue> main);

  URLLoadResult sendSynchronousRequest(const URLRequest& request) override;
  void sendAsynchronousRequest(const URLRequest& request,
                               std::function<void(URLLoadResult)> completion) override;

  static constexpr double kDefaultTimeout = 60.0;

 private:
  struct Load;
  std::shared_ptr<MainQueue> main_;
};

// The platform error for a GLib or libsoup failure.
Error errorFromGError(const GError* error);

}  // namespace pwk::gtk
