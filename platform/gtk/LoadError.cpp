#include "platform/gtk/LoadError.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <string>

namespace pwk::gtk {

namespace {

long codeFor(const GError* error) {
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    switch (error->code) {
      // Also what a load gets when a newer navigation replaces it.
      case WEBKIT_NETWORK_ERROR_CANCELLED:
        return Error::kCancelled;
      case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL:
        return Error::kUnsupportedURL;
      default:
        return Error::kUnknown;
    }
  }
  if (error->domain == WEBKIT_POLICY_ERROR) {
    switch (error->code) {
      // The load was stopped by a policy decision of our own.
      case WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE:
        return Error::kCancelled;
      case WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI:
        return Error::kUnsupportedURL;
      default:
        return Error::kUnknown;
    }
  }
  // WebKit reports its own cancellations (a newer load, a stop) in its own
  // domain. GIO's reaches a page load when the network stack gives up by
  // itself: a TLS handshake that the server never answers (an https address
  // on a plain-HTTP port) is dropped after ten seconds that way.
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return Error::kTimedOut;
  return networkErrorCode(error);
}

}  // namespace

long networkErrorCode(const GError* error) {
  if (error->domain == G_RESOLVER_ERROR) {
    const bool notFound =
        error->code == G_RESOLVER_ERROR_NOT_FOUND || error->code == G_RESOLVER_ERROR_TEMPORARY_FAILURE;
    return notFound ? Error::kCannotFindHost : Error::kUnknown;
  }
  if (error->domain != G_IO_ERROR) return Error::kUnknown;
  switch (error->code) {
    case G_IO_ERROR_CANCELLED:
      return Error::kCancelled;
    case G_IO_ERROR_CONNECTION_REFUSED:
    case G_IO_ERROR_HOST_UNREACHABLE:
      return Error::kCannotConnectToHost;
    // Also G_IO_ERROR_CONNECTION_CLOSED: the peer went away mid-exchange.
    case G_IO_ERROR_BROKEN_PIPE:
      return Error::kNetworkConnectionLost;
    case G_IO_ERROR_NETWORK_UNREACHABLE:
      return Error::kNotConnectedToInternet;
    case G_IO_ERROR_HOST_NOT_FOUND:
      return Error::kCannotFindHost;
    case G_IO_ERROR_TIMED_OUT:
      return Error::kTimedOut;
    default:
      return Error::kUnknown;
  }
}

Error loadErrorFrom(const GError* error) {
  Error result;
  if (!error) return result;
  result.code = codeFor(error);
  result.description = std::string(g_quark_to_string(error->domain)) + " " + std::to_string(error->code) +
                       ": " + (error->message ? error->message : "");
  return result;
}

}  // namespace pwk::gtk
