/*
 * Exercises the libsoup-backed URL loader of a desktop process against a loopback test server that
 * answers from its own thread. The fixture builds the process first, so its platform loader
 * exists, then the server. Synchronous loads block the calling thread while the server keeps
 * answering on its own context. Asynchronous loads finish through the default main context, which
 * the test must iterate. Parameter tables cover response size limits and drip-fed timeouts, and a
 * standalone test checks how GLib errors map to platform codes.
 */
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/gtk/GlibDispatch.h"
#include "platform/gtk/SoupURLLoader.h"
#include "tests/desktop/SoupTestServer.h"

namespace pwk {
namespace {

class SoupURLLoaderTest : public testing::Test {
 protected:
  URLLoader& loader() { return *platform().urlLoader; }

  // The callback only fires while the default main context is iterated, so this spins it until the
  // result arrives. If the 20 s guard runs out, the test fails and an empty URLLoadResult comes
  // back.
  URLLoadResult loadAsync(const URLRequest& request) {
    std::optional<URLLoadResult> result;
    loader().sendAsynchronousRequest(request, [&](URLLoadResult r) { result = std::move(r); });
    EXPECT_TRUE(test::runMainUntil([&] { return result.has_value(); }));
    return result.value_or(URLLoadResult{});
  }

  // The path may carry a query, as in "/things?x=1", which the loader must keep.
  URLRequest to(const std::string& path) {
    URLRequest request;
    request.url = server.origin() + path;
    return request;
  }

  // Declared before server, so the process and its loader exist before the server starts and are
  // destroyed after it.
  test::DesktopProcess p;
  test::SoupTestServer server;
};

TEST_F(SoupURLLoaderTest, SendsMethodHeadersAndBodyAndReportsTheResponse) {
  auto answer = test::reply(201, "made", "application/json");
  server.serve("/things", answer);
  URLRequest request = to("/things?x=1");
  request.method = "PUT";
  request.setValueForHTTPHeaderField("yes", "X-Pellowick-Test");
  request.setValueForHTTPHeaderField("text/csv", "Content-Type");
  // Five bytes with a NUL in the middle, so the body must travel by its length and not as a C
  // string.
  request.body = std::string("a,b\0c", 5);

  URLLoadResult result = loader().sendSynchronousRequest(request);
  ASSERT_TRUE(result.response);
  EXPECT_FALSE(result.error);
  EXPECT_EQ(result.data, "made");
  EXPECT_EQ(result.response->statusCode, 201);
  EXPECT_EQ(result.response->url, server.origin() + "/things?x=1");
  bool sawType = false;
  // Header names are compared case-insensitively. sawType holds the verdict for the last
  // Content-Type header seen.
  for (const auto& [name, value] : result.response->headers) {
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) sawType = value == "application/json";
  }
  EXPECT_TRUE(sawType);

  auto received = server.requests().at(0);
  EXPECT_EQ(received.method, "PUT");
  EXPECT_EQ(received.header("x-pellowick-test"), "yes");
  EXPECT_EQ(received.header("content-type"), "text/csv");
  EXPECT_EQ(received.body, std::string("a,b\0c", 5));
  // No cache policy asked for: nothing said about caches.
  EXPECT_EQ(received.header("cache-control"), "");
}

// The 302 points to "/new". The reported URL must be the final one, not the requested "/old".
TEST_F(SoupURLLoaderTest, ResponseURLIsTheOneAfterRedirects) {
  test::Reply moved = test::reply(302, "");
  moved.location = "/new";
  server.serve("/old", moved);
  server.serve("/new", test::reply(200, "here"));
  URLLoadResult result = loadAsync(to("/old"));
  EXPECT_EQ(result.data, "here");
  ASSERT_TRUE(result.response);
  EXPECT_EQ(result.response->url, server.origin() + "/new");
}

struct LimitCase {
  std::string name;
  bool async;
  bool chunked;
  // Passed as maxResponseBytes. refused says whether the load must fail with
  // kDataLengthExceedsMaximum.
  std::size_t limit;
  bool refused;
};

class SoupURLLoaderLimit : public SoupURLLoaderTest, public testing::WithParamInterface<LimitCase> {};

TEST_P(SoupURLLoaderLimit, LongerBodyThanAllowedFailsTheLoad) {
  const auto& c = GetParam();
  // The body is 200 * 1024 = 204800 bytes. Declared with a limit of 1000, the Content-Length alone
  // exceeds it. Chunked with a limit of 102400, the load must stop while reading.
  test::Reply big = test::reply(200, std::string(200 * 1024, 'x'));
  big.chunked = c.chunked;
  server.serve("/big", big);
  URLRequest request = to("/big");
  request.maxResponseBytes = c.limit;

  URLLoadResult result = c.async ? loadAsync(request) : loader().sendSynchronousRequest(request);
  if (c.refused) {
    // A refused load keeps neither the partial data nor the response, only the error.
    EXPECT_FALSE(result.data);
    EXPECT_FALSE(result.response);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->domain, "NSURLErrorDomain");
    EXPECT_EQ(result.error->code, Error::kDataLengthExceedsMaximum);
  } else {
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.data, big.body);
  }
}

// The two ExactlyTheLimit rows set a limit of 204800, equal to the body, and expect success, so
// the bound is inclusive. Each body kind is tried both synchronously and asynchronously.
INSTANTIATE_TEST_SUITE_P(Table, SoupURLLoaderLimit,
                         testing::Values(LimitCase{"SyncDeclared", false, false, 1000, true},
                                         LimitCase{"SyncChunked", false, true, 100 * 1024, true},
                                         LimitCase{"AsyncDeclared", true, false, 1000, true},
                                         LimitCase{"AsyncChunked", true, true, 100 * 1024, true},
                                         LimitCase{"SyncExactlyTheLimit", false, true, 200 * 1024, false},
                                         LimitCase{"AsyncExactlyTheLimit", true, false, 200 * 1024, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(SoupURLLoaderTest, AddressesThatCannotBeLoadedAreUnsupported) {
  // An empty string, unparsable text, a non-HTTP scheme and an HTTP URL without a host. Each is
  // loaded both ways and must fail as kUnsupportedURL.
  for (const char* url : {"", "not a url", "ftp://127.0.0.1/x", "http:///nohost"}) {
    URLRequest request;
    request.url = url;
    for (const URLLoadResult& result : {loader().sendSynchronousRequest(request), loadAsync(request)}) {
      ASSERT_TRUE(result.error) << url;
      EXPECT_EQ(result.error->code, Error::kUnsupportedURL) << url;
      EXPECT_FALSE(result.data) << url;
    }
  }
}

TEST_F(SoupURLLoaderTest, ServerThatNeverAnswersTimesOut) {
  test::Reply silent;
  silent.never = true;
  server.serve("/silent", silent);
  URLRequest request = to("/silent");
  // The server holds the request forever, so only this 0.2 s timeout can end the synchronous load.
  request.timeout = 0.2;
  URLLoadResult result = loader().sendSynchronousRequest(request);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->code, Error::kTimedOut);
  EXPECT_FALSE(result.data);
}

// A server that sends a byte now and then never lets a wait for the network
// time out; the request's timeout must still bound the whole load, and a
// synchronous load must give its worker back.
struct DripCase {
  std::string name;
  bool async;
  // In seconds. endsInTime picks the short body, which must arrive before this timeout runs out.
  double timeout;
  bool endsInTime;
};

// Lets gtest print a failing case by its name.
void PrintTo(const DripCase& c, std::ostream* os) { *os << c.name; }

class SoupURLLoaderDrip : public SoupURLLoaderTest, public testing::WithParamInterface<DripCase> {};

TEST_P(SoupURLLoaderDrip, TimeoutBoundsTheWholeLoad) {
  const auto& c = GetParam();
  test::Reply drip = test::reply(200, c.endsInTime ? "abcd" : std::string(40, 'x'));
  // At one byte per 0.25 s, "abcd" takes about 1 s, inside the 5 s timeout. The 40-byte body would
  // take about 10 s, far past 1.5 s.
  drip.dripSeconds = 0.25;  // 4 bytes take 1 s; 40 bytes take 10 s
  server.serve("/drip", drip);
  URLRequest request = to("/drip");
  request.timeout = c.timeout;

  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  URLLoadResult result;
  if (c.async) {
    result = loadAsync(request);
  } else {
    // The synchronous load runs on a worker of the global queue while the main thread waits on the
    // future. The load returning shows it gives its worker back.
    std::promise<URLLoadResult> done;
    platform().global->async([&] { done.set_value(loader().sendSynchronousRequest(request)); });
    result = done.get_future().get();
  }
  const double took = std::chrono::duration<double>(Clock::now() - started).count();

  if (c.endsInTime) {
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.data, "abcd");
    return;
  }
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->code, Error::kTimedOut);
  EXPECT_FALSE(result.data);
  EXPECT_FALSE(result.response);
  // For a 1.5 s timeout, took must fall between 1.35 s and 4 s. So the timeout ends the load, not
  // the 10 s drip, and not a much later network wait.
  EXPECT_GE(took, c.timeout * 0.9);
  EXPECT_LT(took, c.timeout + 2.5) << "the load outlived its timeout";
}

INSTANTIATE_TEST_SUITE_P(Table, SoupURLLoaderDrip,
                         testing::Values(DripCase{"SyncOutlastsTimeout", false, 1.5, false},
                                         DripCase{"AsyncOutlastsTimeout", true, 1.5, false},
                                         DripCase{"SyncEndsInTime", false, 5, true},
                                         DripCase{"AsyncEndsInTime", true, 5, true}),
                         [](const auto& info) { return info.param.name; });

TEST_F(SoupURLLoaderTest, WorksFromAWorkerThreadAndCompletesOnTheMainThread) {
  server.serve("/w", test::reply(200, "worker"));
  const URLRequest request = to("/w");
  std::promise<std::optional<std::string>> syncBody;
  std::optional<URLLoadResult> asyncResult;
  std::thread::id completedOn;
  // On one worker, a synchronous load runs, then an asynchronous one starts. Its callback must
  // come back on the main thread, which runMainUntil iterates here.
  platform().global->async([&] {
    syncBody.set_value(loader().sendSynchronousRequest(request).data);
    loader().sendAsynchronousRequest(request, [&](URLLoadResult r) {
      completedOn = std::this_thread::get_id();
      asyncResult = std::move(r);
    });
  });
  // The synchronous result was set before the asynchronous load began, so by the time the callback
  // has run, get() cannot block.
  auto body = syncBody.get_future();
  ASSERT_TRUE(test::runMainUntil([&] { return asyncResult.has_value(); }));
  EXPECT_EQ(body.get(), "worker");
  EXPECT_EQ(asyncResult->data, "worker");
  EXPECT_EQ(completedOn, std::this_thread::get_id());
}

struct MappingCase {
  GQuark domain;
  int code;
  long expected;
};

// Each known GLib, resolver or soup error maps to an NSURLErrorDomain code, and its message
// becomes the description. Other codes in those domains, such as G_IO_ERROR_NOT_FOUND or
// SOUP_SESSION_ERROR_PARSING, map to kUnknown.
TEST(SoupURLLoaderErrors, GLibFailuresMapToPlatformCodes) {
  const MappingCase cases[] = {
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, Error::kCannotConnectToHost},
      {G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, Error::kCannotConnectToHost},
      {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, Error::kNotConnectedToInternet},
      {G_IO_ERROR, G_IO_ERROR_HOST_NOT_FOUND, Error::kCannotFindHost},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, Error::kCannotFindHost},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, Error::kCannotFindHost},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, Error::kTimedOut},
      {G_IO_ERROR, G_IO_ERROR_CANCELLED, Error::kCancelled},
      {SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_REDIRECT_BAD_URI, Error::kRedirectToNonExistentLocation},
      {SOUP_SESSION_ERROR, SOUP_SESSION_ERROR_PARSING, Error::kUnknown},
      {G_IO_ERROR, G_IO_ERROR_BROKEN_PIPE, Error::kNetworkConnectionLost},
      {G_IO_ERROR, G_IO_ERROR_NOT_FOUND, Error::kUnknown},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_INTERNAL, Error::kUnknown},
  };
  for (const auto& c : cases) {
    // A fresh error per case, freed after its checks. The domain and code are printed when a
    // mapping differs.
    GError* error = g_error_new_literal(c.domain, c.code, "what happened");
    Error mapped = gtk::errorFromGError(error);
    EXPECT_EQ(mapped.code, c.expected) << g_quark_to_string(c.domain) << " " << c.code;
    EXPECT_EQ(mapped.domain, "NSURLErrorDomain");
    EXPECT_EQ(mapped.description, "what happened");
    g_error_free(error);
  }
}

}  // namespace
}  // namespace pwk
