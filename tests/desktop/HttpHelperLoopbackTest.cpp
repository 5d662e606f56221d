#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "net/HttpHelper.h"
#include "net/HttpTestViewController.h"
#include "tests/desktop/SoupTestServer.h"

namespace pwk {
namespace {

struct Outcome {
  bool called = false;
  std::optional<URLResponse> response;
  HttpHelper::Body data;
  std::optional<Error> error;

  HttpHelper::Completion completion() {
    return [this](const auto& r, const auto& d, const auto& e) {
      called = true;
      response = r;
      data = d;
      error = e;
    };
  }
};

enum class Mode { Sync, Async };
enum class Kind { Get, Form, Multipart };

class HttpHelperLoopback : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pwk-loopback-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    server.serve("/echo", test::reply(200, "echoed"));
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // One convenience of the kind, sent the mode's way; the body or the
  // completion's values.
  Outcome sendWith(HttpHelper& helper, Mode mode, Kind kind, const std::string& url,
                   const HttpHelper::Parameters& params, const HttpHelper::Parameters& files = {}) {
    Outcome out;
    if (mode == Mode::Sync) {
      switch (kind) {
        case Kind::Get:
          out.data = helper.sendGetRequestToURL(url, params);
          break;
        case Kind::Form:
          out.data = helper.sendPostRequestToURL(url, params);
          break;
        case Kind::Multipart:
          out.data = helper.sendPostRequestToURL(url, params, files);
          break;
      }
      out.called = true;
      out.response = helper.response();
      out.error = helper.error();
      return out;
    }
    switch (kind) {
      case Kind::Get:
        helper.sendAsyncGetRequestToURL(url, params, out.completion());
        break;
      case Kind::Form:
        helper.sendAsyncPostRequestToURL(url, params, out.completion());
        break;
      case Kind::Multipart:
        helper.sendAsyncPostRequestToURL(url, params, files, out.completion());
        break;
    }
    EXPECT_FALSE(out.called);  // never inline
    EXPECT_TRUE(test::runMainUntil([&] { return out.called; }));
    return out;
  }

  test::DesktopProcess p;
  test::SoupTestServer server;
  std::string dir;
};

class HttpHelperLoopbackModes : public HttpHelperLoopback, public testing::WithParamInterface<Mode> {};

TEST_P(HttpHelperLoopbackModes, GetCarriesTheFieldsInTheQuery) {
  auto helper = HttpHelper::make();
  Outcome out = sendWith(*helper, GetParam(), Kind::Get, server.origin() + "/echo", {{"b", "x"}, {"a", "1"}});
  EXPECT_EQ(out.data, "echoed");
  EXPECT_FALSE(out.error);
  ASSERT_TRUE(out.response);
  EXPECT_EQ(out.response->statusCode, 200);
  EXPECT_EQ(out.response->url, server.origin() + "/echo?a=1&b=x");

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/echo");
  EXPECT_EQ(requests[0].query, "a=1&b=x");
  EXPECT_EQ(requests[0].header("cache-control"), "no-cache");
  EXPECT_EQ(requests[0].body, "");
}

TEST_P(HttpHelperLoopbackModes, FormPostCarriesTheBody) {
  auto helper = HttpHelper::make();
  Outcome out =
      sendWith(*helper, GetParam(), Kind::Form, server.origin() + "/echo", {{"a", "1"}, {"n", "café"}});
  EXPECT_EQ(out.data, "echoed");

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].query, "");
  EXPECT_EQ(requests[0].body, "a=1&n=caf?");
  EXPECT_EQ(requests[0].header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].header("content-length"), "10");
}

TEST_P(HttpHelperLoopbackModes, MultipartPostParsesIntoTheSameParts) {
  const std::string content("\x89PNG\r\n\0\xff--", 11);
  const std::string path = dir + "/picture.png";
  std::ofstream(path, std::ios::binary) << content;
  auto helper = HttpHelper::make();
  Outcome out = sendWith(*helper, GetParam(), Kind::Multipart, server.origin() + "/echo",
                         {{"title", "中文 & more"}}, {{"upload", path}, {"gone", dir + "/missing"}});
  EXPECT_EQ(out.data, "echoed");
  EXPECT_EQ(p.log->lines, std::vector<std::string>{"Error: error loading file: " + dir + "/missing"});

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].header("content-type"),
            std::string("multipart/form-data; boundary=") + HttpHelper::kBoundary);
  const auto& parts = requests[0].parts;
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].name, "upload");
  EXPECT_EQ(parts[0].filename, "picture.png");
  EXPECT_EQ(parts[0].contentType, "application/octet-stream");
  EXPECT_EQ(parts[0].body, content);
  EXPECT_EQ(parts[1].name, "title");
  EXPECT_EQ(parts[1].filename, "");
  EXPECT_EQ(parts[1].body, "中文 & more");
}

TEST_P(HttpHelperLoopbackModes, RefusedConnectionSetsErrorAndALaterSuccessClearsIt) {
  auto helper = HttpHelper::make();
  const std::string refused = "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort()) + "/echo";
  Outcome failed = sendWith(*helper, GetParam(), Kind::Get, refused, {});
  EXPECT_TRUE(failed.called);
  EXPECT_FALSE(failed.data);
  EXPECT_FALSE(failed.response);
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(failed.error->domain, "NSURLErrorDomain");
  EXPECT_EQ(failed.error->code, Error::kCannotConnectToHost);
  ASSERT_TRUE(helper->error());
  EXPECT_EQ(helper->error()->code, Error::kCannotConnectToHost);

  Outcome ok = sendWith(*helper, GetParam(), Kind::Form, server.origin() + "/echo", {});
  EXPECT_EQ(ok.data, "echoed");
  EXPECT_FALSE(ok.error);
  EXPECT_FALSE(helper->error());
  EXPECT_TRUE(helper->response());
}

TEST_P(HttpHelperLoopbackModes, ErrorStatusIsAResponseWithItsBody) {
  server.serve("/gone", test::reply(410, "gone for good"));
  auto helper = HttpHelper::make();
  Outcome out = sendWith(*helper, GetParam(), Kind::Get, server.origin() + "/gone", {});
  EXPECT_EQ(out.data, "gone for good");
  EXPECT_FALSE(out.error);
  ASSERT_TRUE(out.response);
  EXPECT_EQ(out.response->statusCode, 410);
}

INSTANTIATE_TEST_SUITE_P(Modes, HttpHelperLoopbackModes, testing::Values(Mode::Sync, Mode::Async),
                         [](const auto& info) { return info.param == Mode::Sync ? "Sync" : "Async"; });

TEST_F(HttpHelperLoopback, ConfiguredSendTakesItsRequestFromTheProperties) {
  auto helper = HttpHelper::make();
  helper->setUrl(server.origin() + "/echo");
  helper->setMethod("get");
  helper->addValue("1", "a");
  EXPECT_EQ(helper->send(), "echoed");

  Outcome out;
  helper->setMethod("Post");
  helper->sendAsync(out.completion());
  ASSERT_TRUE(test::runMainUntil([&] { return out.called; }));
  EXPECT_EQ(out.data, "echoed");

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method + " " + requests[0].query, "GET a=1");
  EXPECT_EQ(requests[1].method + " " + requests[1].body, "POST a=1");
}

TEST_F(HttpHelperLoopback, TwoAsyncSendsOnOneHelperEachGetTheirOwnValues) {
  server.serve("/one", test::reply(200, "first"));
  server.serve("/two", test::reply(201, "second"));
  auto helper = HttpHelper::make();
  std::vector<std::string> order;
  Outcome one, two;
  auto record = [&](Outcome& out, std::string name) -> HttpHelper::Completion {
    return [&out, &order, name, inner = out.completion()](const auto& r, const auto& d, const auto& e) {
      inner(r, d, e);
      order.push_back(name);
    };
  };
  helper->sendAsyncGetRequestToURL(server.origin() + "/one", {}, record(one, "one"));
  helper->sendAsyncPostRequestToURL(server.origin() + "/two", {}, record(two, "two"));
  ASSERT_TRUE(test::runMainUntil([&] { return one.called && two.called; }));

  EXPECT_EQ(one.data, "first");
  EXPECT_EQ(one.response->statusCode, 200);
  EXPECT_EQ(two.data, "second");
  EXPECT_EQ(two.response->statusCode, 201);
  // The helper keeps the values of whichever callback ran last.
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(helper->response()->statusCode, order.back() == "one" ? 200 : 201);
}

TEST_F(HttpHelperLoopback, UnknownMethodSendsNothingAndNeverCompletes) {
  auto helper = HttpHelper::make();
  helper->setUrl(server.origin() + "/echo");
  helper->setMethod("PUT");
  helper->addValue("1", "a");
  EXPECT_EQ(helper->send(), std::nullopt);
  Outcome never;
  helper->sendAsync(never.completion());

  // A load sent after it comes back first: the refused one never started.
  Outcome later;
  HttpHelper::make()->sendAsyncGetRequestToURL(server.origin() + "/echo", {}, later.completion());
  ASSERT_TRUE(test::runMainUntil([&] { return later.called; }));
  EXPECT_FALSE(never.called);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(p.log->lines, std::vector<std::string>(2, "sendRequest error: unknown method: PUT"));
}

// ---- The test screen ----

class CoinScreen : public HttpTestViewController {
 public:
  CoinScreen() : HttpTestViewController("HttpTestViewController", nullptr) {}
  std::vector<std::string> coins;

 protected:
  void coinValueRead(const std::string& value) override { coins.push_back(value); }
};

struct ScreenCase {
  std::string name;
  std::optional<std::string> document;  // absent: the server is unreachable
  std::vector<std::string> coins;
};

class HttpTestScreenLoopback : public HttpHelperLoopback, public testing::WithParamInterface<ScreenCase> {
 protected:
  void TearDown() override {
    unsetenv("PWK_HTTP_TEST_ORIGIN");
    HttpHelperLoopback::TearDown();
  }
};

TEST_P(HttpTestScreenLoopback, SyncGetReadsTheCoinValueOrEndsSilently) {
  const auto& c = GetParam();
  std::string origin = server.origin();
  if (c.document) {
    server.serve("/test/test.xml", test::reply(200, *c.document, "text/xml"));
  } else {
    origin = "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort());
  }
  setenv("PWK_HTTP_TEST_ORIGIN", origin.c_str(), 1);

  auto screen = std::make_shared<CoinScreen>();
  screen->getSyncClicked(nullptr);
  EXPECT_EQ(screen->coins, c.coins);
  EXPECT_TRUE(p.log->lines.empty());
  if (c.document) {
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/test/test.xml");
    EXPECT_EQ(requests[0].query, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, HttpTestScreenLoopback,
    testing::Values(ScreenCase{"CoinValue", "<test><coin value=\"42\"/></test>", {"42"}},
                    ScreenCase{"EmptyValue", "<test><coin value=\"\"/><coin value=\"2\"/></test>", {""}},
                    ScreenCase{"NoCoinElement", "<test><gold value=\"42\"/></test>", {}},
                    ScreenCase{"CoinBelowTheRootOnly", "<test><bag><coin value=\"1\"/></bag></test>", {}},
                    ScreenCase{"NoValueAttribute", "<test><coin amount=\"42\"/></test>", {}},
                    ScreenCase{"Malformed", "<test><coin value=\"42\"></test>", {}},
                    ScreenCase{"NotXML", "", {}}, ScreenCase{"Unreachable", std::nullopt, {}}),
    [](const auto& info) { return info.param.name; });

TEST_F(HttpHelperLoopback, TestScreenAsyncGetFetchesUpTxt) {
  server.serve("/up.txt", test::reply(200, "up"));
  setenv("PWK_HTTP_TEST_ORIGIN", (server.origin() + "/").c_str(), 1);
  struct Screen : HttpTestViewController {
    Screen() : HttpTestViewController(std::nullopt, nullptr) {}
    void fileDataReceived(const std::optional<std::string>& data) override { received.push_back(data); }
    std::vector<std::optional<std::string>> received;
  };
  auto screen = std::make_shared<Screen>();
  screen->getAsyncClicked(nullptr);
  unsetenv("PWK_HTTP_TEST_ORIGIN");
  ASSERT_TRUE(test::runMainUntil([&] { return !screen->received.empty(); }));
  EXPECT_EQ(screen->received, std::vector<std::optional<std::string>>{"up"});
  EXPECT_EQ(server.requests().at(0).path, "/up.txt");
}

}  // namespace
}  // namespace pwk
