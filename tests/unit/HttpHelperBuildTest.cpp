#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "net/HttpHelper.h"
#include "tests/support/TestPlatform.h"

namespace pwk {
namespace {

using Parameters = HttpHelper::Parameters;
const std::string B = "---------------------------14737809831466499882746641449";

TEST(HttpHelper, BoundaryIs27HyphensAnd29Digits) {
  EXPECT_EQ(std::string(HttpHelper::kBoundary), B);
  EXPECT_EQ(B.size(), 56u);
  EXPECT_EQ(B.find_first_not_of('-'), 27u);
}

TEST(HttpHelper, StartsWithMethodPostAndEverythingElseAbsent) {
  test::FreshProcess p;
  auto helper = HttpHelper::make();
  EXPECT_EQ(helper->method(), "POST");
  EXPECT_FALSE(helper->request());
  EXPECT_FALSE(helper->error());
  EXPECT_FALSE(helper->response());
  EXPECT_FALSE(helper->url());
  EXPECT_FALSE(helper->formParams());
  EXPECT_FALSE(helper->fileParams());
}

// ---- Parameter string and GET ----

struct QueryCase {
  Parameters params;
  std::string paramString;
  std::string url;
  std::string getURL;
};

class HttpHelperQuery : public testing::TestWithParam<QueryCase> {};

TEST_P(HttpHelperQuery, ParameterStringAndGetAddress) {
  test::FreshProcess p;
  const auto& c = GetParam();
  auto helper = HttpHelper::make();
  EXPECT_EQ(helper->getParamStringFromParams(c.params), c.paramString);

  URLRequest get = helper->buildGetRequestToURL(c.url, c.params);
  EXPECT_EQ(get.url, c.getURL);
  EXPECT_EQ(get.method, "GET");
  EXPECT_EQ(get.cachePolicy, URLRequest::kReloadIgnoringLocalAndRemoteCacheData);
  EXPECT_EQ(get.timeout, 10.0);
  EXPECT_TRUE(get.headers.empty());
  EXPECT_FALSE(get.body);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HttpHelperQuery,
    testing::Values(
        QueryCase{{}, "", "http://h.example/p", "http://h.example/p"},
        QueryCase{{{"a", "1"}}, "a=1", "http://h.example/p", "http://h.example/p?a=1"},
        QueryCase{{{"b", "x"}, {"a", "1"}}, "a=1&b=x", "http://h.example/p", "http://h.example/p?a=1&b=x"},
        // An existing query gets a second "?" all the same.
        QueryCase{{{"a", "1"}}, "a=1", "http://h.example/p?x=y", "http://h.example/p?x=y?a=1"},
        // Nothing is escaped, keys included.
        QueryCase{{{"q", "a b&c=d"}, {"k k", "é"}},
                  "k k=é&q=a b&c=d",
                  "http://h.example/",
                  "http://h.example/?k k=é&q=a b&c=d"},
        QueryCase{{{"", ""}}, "=", "u", "u?="}));

// ---- Form POST ----

struct FormCase {
  Parameters params;
  std::string body;
};

class HttpHelperForm : public testing::TestWithParam<FormCase> {};

TEST_P(HttpHelperForm, BodyIsLossyASCIIWithItsByteLength) {
  test::FreshProcess p;
  const auto& c = GetParam();
  URLRequest post = HttpHelper::make()->buildPostRequestToURL("http://h.example/p?x=1", c.params);
  EXPECT_EQ(post.url, "http://h.example/p?x=1");
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.body, c.body);
  EXPECT_EQ(post.valueForHTTPHeaderField("Content-Length"), std::to_string(c.body.size()));
  EXPECT_EQ(post.valueForHTTPHeaderField("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(post.headers.size(), 2u);
  EXPECT_EQ(post.cachePolicy, URLRequest::kUseProtocolCachePolicy);
  EXPECT_FALSE(post.timeout);
}

INSTANTIATE_TEST_SUITE_P(Table, HttpHelperForm,
                         testing::Values(FormCase{{}, ""},  //
                                         FormCase{{{"a", "1"}, {"b", "x y&z"}}, "a=1&b=x y&z"},
                                         // Two-, three- and four-byte characters: one "?" each.
                                         FormCase{{{"name", "café 中文 😀"}}, "name=caf? ?? ?"},
                                         FormCase{{{"ключ", "v"}},
                                                  "????"
                                                  "=v"},
                                         // A stray byte that starts nothing is a character of its own.
                                         FormCase{{{"k", "a\xff\xe4\xb8z"}}, "k=a???z"}));

// ---- Multipart POST ----

class HttpHelperMultipart : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pwk-multipart-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string file(const std::string& name, const std::string& content) {
    std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  URLRequest build(const Parameters& fields, const Parameters& files) {
    return HttpHelper::make()->buildPostRequestToURL("http://h.example/up", fields, files);
  }

  static void expectHeaders(const URLRequest& r) {
    EXPECT_EQ(r.url, "http://h.example/up");
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.valueForHTTPHeaderField("Content-Length"), std::to_string(r.body.value_or("").size()));
    EXPECT_EQ(r.valueForHTTPHeaderField("Content-Type"), "multipart/form-data; boundary=" + B);
    EXPECT_EQ(r.cachePolicy, URLRequest::kUseProtocolCachePolicy);
    EXPECT_FALSE(r.timeout);
  }

  test::FreshProcess p;
  std::string dir;
};

TEST_F(HttpHelperMultipart, OneFileAndOneField) {
  // Bytes that a text conversion would damage: NUL, CR LF, invalid UTF-8.
  const std::string content("x\0y\r\n\xff", 6);
  URLRequest r = build({{"k", "v é"}}, {{"n", file("photo.jpg", content)}});
  expectHeaders(r);
  EXPECT_EQ(r.body, "--" + B + "\r\n" +
                        "Content-Disposition: form-data; name=\"n\"; filename=\"photo.jpg\"\r\n"
                        "Content-Type: application/octet-stream\r\n\r\n" +
                        content + "\r\n--" + B + "\r\n" +
                        "Content-Disposition: form-data; name=\"k\"\r\n\r\n"
                        "v é\r\n--" +
                        B + "--\r\n");
  EXPECT_TRUE(p.t.log->lines.empty());
}

TEST_F(HttpHelperMultipart, TwoFilesAndNoField) {
  URLRequest r = build({}, {{"b", file("two.bin", "2")}, {"a", file("one.txt", "")}});
  expectHeaders(r);
  EXPECT_EQ(r.body, "--" + B + "\r\n" +
                        "Content-Disposition: form-data; name=\"a\"; filename=\"one.txt\"\r\n"
                        "Content-Type: application/octet-stream\r\n\r\n"
                        "\r\n--" +
                        B + "\r\n" +
                        "Content-Disposition: form-data; name=\"b\"; filename=\"two.bin\"\r\n"
                        "Content-Type: application/octet-stream\r\n\r\n"
                        "2\r\n--" +
                        B + "--\r\n");
}

TEST_F(HttpHelperMultipart, UnreadableFilesAreLoggedAndLeftOut) {
  const std::string missing = dir + "/missing.txt";
  const std::string folder = dir + "/folder";
  std::filesystem::create_directory(folder);
  const std::string readable = file("ok.txt", "ok");

  URLRequest r = build({{"f", "1"}}, {{"a", missing}, {"b", readable}, {"c", folder}});
  expectHeaders(r);
  EXPECT_EQ(r.body, "--" + B + "\r\n" +
                        "Content-Disposition: form-data; name=\"b\"; filename=\"ok.txt\"\r\n"
                        "Content-Type: application/octet-stream\r\n\r\n"
                        "ok\r\n--" +
                        B + "\r\n" +
                        "Content-Disposition: form-data; name=\"f\"\r\n\r\n"
                        "1\r\n--" +
                        B + "--\r\n");
  EXPECT_EQ(p.t.log->lines, (std::vector<std::string>{"Error: error loading file: " + missing,
                                                      "Error: error loading file: " + folder}));
}

TEST_F(HttpHelperMultipart, OnlyUnreadableFilesLeaveTheFieldsAlone) {
  URLRequest r = build({{"f", "1"}}, {{"a", dir + "/missing"}});
  expectHeaders(r);
  EXPECT_EQ(r.body,
            "--" + B + "\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\n1\r\n--" + B + "--\r\n");
}

TEST_F(HttpHelperMultipart, NoPartAtAllGivesTheEmptyBody) {
  for (const Parameters& files : {Parameters{}, Parameters{{"a", dir + "/missing"}}}) {
    URLRequest r = build({}, files);
    expectHeaders(r);
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(r.valueForHTTPHeaderField("Content-Length"), "0");
  }
  EXPECT_EQ(p.t.log->lines, std::vector<std::string>{"Error: error loading file: " + dir + "/missing"});
}

// ---- Collecting parameters ----

TEST(HttpHelper, AddValueMakesTheFormAndReplacesEarlierValues) {
  test::FreshProcess p;
  auto helper = HttpHelper::make();
  EXPECT_TRUE(helper->addValue("1", "a"));
  EXPECT_TRUE(helper->addValue("2", "a"));
  EXPECT_TRUE(helper->addValue("", "b"));
  EXPECT_EQ(helper->formParams(), (Parameters{{"a", "2"}, {"b", ""}}));
}

struct AddFileCase {
  std::optional<std::string> method;
  bool accepted;
};

class HttpHelperAddFile : public testing::TestWithParam<AddFileCase> {};

TEST_P(HttpHelperAddFile, RefusedOnlyForGetInAnyCase) {
  test::FreshProcess p;
  auto helper = HttpHelper::make();
  helper->setMethod(GetParam().method);
  EXPECT_EQ(helper->addFileName("/tmp/f.txt", "file"), GetParam().accepted);
  ASSERT_TRUE(helper->fileParams());  // made even when refused
  if (GetParam().accepted) {
    EXPECT_EQ(*helper->fileParams(), (Parameters{{"file", "/tmp/f.txt"}}));
    EXPECT_TRUE(p.t.log->lines.empty());
  } else {
    EXPECT_TRUE(helper->fileParams()->empty());
    EXPECT_EQ(p.t.log->lines,
              std::vector<std::string>{"addFileName error: cannot send file with GET request"});
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HttpHelperAddFile,
                         testing::Values(AddFileCase{"GET", false}, AddFileCase{"get", false},
                                         AddFileCase{"gEt", false}, AddFileCase{std::nullopt, true},
                                         AddFileCase{"PUT", true}, AddFileCase{"POST", true},
                                         AddFileCase{"GET ", true}));

// ---- Choosing and sending ----

enum class Sent { Multipart, Form, Get, Nothing };

struct ChoiceCase {
  std::string name;
  std::optional<std::string> method;
  std::optional<Parameters> files;  // set directly: addFileName would refuse some
  Sent sent;
};

class HttpHelperSendChoice : public testing::TestWithParam<ChoiceCase> {
 protected:
  std::shared_ptr<HttpHelper> configured() {
    auto helper = HttpHelper::make();
    helper->setUrl("http://h.example/s");
    helper->setMethod(GetParam().method);
    helper->addValue("1", "a");
    helper->setFileParams(GetParam().files);
    return helper;
  }

  void expectSent(const std::vector<URLRequest>& requests) {
    const auto& c = GetParam();
    if (c.sent == Sent::Nothing) {
      EXPECT_TRUE(requests.empty());
      EXPECT_EQ(p.t.log->lines, std::vector<std::string>{"sendRequest error: unknown method: " +
                                                         c.method.value_or("(null)")});
      return;
    }
    ASSERT_EQ(requests.size(), 1u);
    const URLRequest& r = requests[0];
    switch (c.sent) {
      case Sent::Multipart:
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.url, "http://h.example/s");
        EXPECT_EQ(r.valueForHTTPHeaderField("Content-Type"), "multipart/form-data; boundary=" + B);
        EXPECT_NE(r.body->find("name=\"a\"\r\n\r\n1\r\n"), std::string::npos);
        break;
      case Sent::Form:
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.url, "http://h.example/s");
        EXPECT_EQ(r.body, "a=1");
        break;
      case Sent::Get:
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.url, "http://h.example/s?a=1");
        EXPECT_FALSE(r.body);
        break;
      case Sent::Nothing:
        break;
    }
  }

  test::FreshProcess p;
};

TEST_P(HttpHelperSendChoice, Send) {
  p.t.urlLoader->answers["http://h.example/s"] = URLLoadResult{URLResponse{}, "body", std::nullopt};
  p.t.urlLoader->answers["http://h.example/s?a=1"] = URLLoadResult{URLResponse{}, "body", std::nullopt};
  auto body = configured()->send();
  expectSent(p.t.urlLoader->requests);
  EXPECT_EQ(body, GetParam().sent == Sent::Nothing ? std::nullopt : std::optional<std::string>("body"));
}

TEST_P(HttpHelperSendChoice, SendAsync) {
  int calls = 0;
  auto helper = configured();
  helper->sendAsync([&](const auto&, const auto&, const auto&) { ++calls; });
  p.t.loop->runUntilIdle();
  expectSent(p.t.urlLoader->requests);
  EXPECT_EQ(calls, GetParam().sent == Sent::Nothing ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HttpHelperSendChoice,
    testing::Values(
        ChoiceCase{"FilesWinOverGet", "GET", Parameters{{"f", "/nonexistent/f"}}, Sent::Multipart},
        ChoiceCase{"FilesWinOverUnknown", "PUT", Parameters{{"f", "/nonexistent/f"}}, Sent::Multipart},
        ChoiceCase{"EmptyFilesLetTheMethodDecide", "GET", Parameters{}, Sent::Get},
        ChoiceCase{"LowerCasePost", "post", std::nullopt, Sent::Form},
        ChoiceCase{"Get", "Get", std::nullopt, Sent::Get},
        ChoiceCase{"AbsentMethod", std::nullopt, std::nullopt, Sent::Nothing},
        ChoiceCase{"OtherMethod", "PUT", Parameters{}, Sent::Nothing}),
    [](const auto& info) { return info.param.name; });

TEST(HttpHelperSend, SyncSendRecordsResponseAndErrorEachTime) {
  test::FreshProcess p;
  URLResponse ok{"http://h.example/ok", 200, {{"X", "1"}}};
  p.t.urlLoader->answers["http://h.example/ok"] = URLLoadResult{ok, "yes", std::nullopt};
  auto helper = HttpHelper::make();

  EXPECT_EQ(helper->sendGetRequestToURL("http://h.example/down", {}), std::nullopt);
  ASSERT_TRUE(helper->error());
  EXPECT_EQ(helper->error()->code, Error::kCannotConnectToHost);
  EXPECT_FALSE(helper->response());

  EXPECT_EQ(helper->sendGetRequestToURL("http://h.example/ok", {}), "yes");
  EXPECT_FALSE(helper->error());
  ASSERT_TRUE(helper->response());
  EXPECT_EQ(helper->response()->url, "http://h.example/ok");

  // A send refused for its method leaves both as they were.
  helper->setMethod("DELETE");
  EXPECT_EQ(helper->send(), std::nullopt);
  EXPECT_TRUE(helper->response());
}

TEST(HttpHelperSend, EachAsyncCompletionGetsItsOwnLoad) {
  test::FreshProcess p;
  p.t.urlLoader->answers["http://h.example/1"] =
      URLLoadResult{URLResponse{"http://h.example/1", 200, {}}, "one", {}};
  auto helper = HttpHelper::make();
  std::vector<std::string> seen;
  helper->sendAsyncGetRequestToURL(
      "http://h.example/1", {}, [&](const auto& response, const auto& data, const auto& error) {
        seen.push_back(data.value_or("-") + "|" + (response ? response->url : "-") + "|" +
                       (error ? "error" : "-"));
        // The helper already holds this load's values when the completion runs.
        EXPECT_EQ(helper->response()->url, "http://h.example/1");
      });
  helper->sendAsyncPostRequestToURL(
      "http://h.example/2", {}, [&](const auto& response, const auto& data, const auto& error) {
        seen.push_back(data.value_or("-") + "|" + (response ? response->url : "-") + "|" +
                       (error ? "error" : "-"));
      });
  EXPECT_TRUE(seen.empty());
  p.t.loop->runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"one|http://h.example/1|-", "-|-|error"}));
  // The callback that ran last wins.
  EXPECT_FALSE(helper->response());
  EXPECT_TRUE(helper->error());
}

TEST(HttpHelperSend, PendingAsyncSendKeepsItsHelper) {
  test::FreshProcess p;
  int calls = 0;
  std::weak_ptr<HttpHelper> weak;
  {
    auto helper = HttpHelper::make();
    weak = helper;
    helper->sendAsyncPostRequestToURL("http://h.example/x", {{"a", "1"}},
                                      [&](const auto&, const auto&, const auto&) {
                                        ++calls;
                                        EXPECT_FALSE(weak.expired());
                                      });
  }
  EXPECT_FALSE(weak.expired());
  p.t.loop->runUntilIdle();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(weak.expired());
}

TEST(HttpHelperSend, ClassConveniencesBuildTheSameRequests) {
  test::FreshProcess p;
  p.t.urlLoader->answers["http://h.example/g?a=1"] = URLLoadResult{URLResponse{}, "got", std::nullopt};
  EXPECT_EQ(HttpHelper::Class::sendGetRequestToURL("http://h.example/g", {{"a", "1"}}), "got");
  EXPECT_EQ(HttpHelper::Class::sendPostRequestToURL("http://h.example/p", {{"a", "1"}}), std::nullopt);
  EXPECT_EQ(HttpHelper::Class::sendPostRequestToURL("http://h.example/m", {}, {{"f", "/nonexistent"}}),
            std::nullopt);
  int calls = 0;
  auto count = [&](const auto&, const auto&, const auto&) { ++calls; };
  HttpHelper::Class::sendAsyncGetRequestToURL("http://h.example/g", {}, count);
  HttpHelper::Class::sendAsyncPostRequestToURL("http://h.example/p", {}, count);
  HttpHelper::Class::sendAsyncPostRequestToURL("http://h.example/m", {{"k", "v"}}, {}, count);
  p.t.loop->runUntilIdle();
  EXPECT_EQ(calls, 3);

  const auto& r = p.t.urlLoader->requests;
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0].url, "http://h.example/g?a=1");
  EXPECT_EQ(r[1].body, "a=1");
  EXPECT_EQ(r[2].body, "");  // the only file was unreadable
  EXPECT_EQ(r[3].url, "http://h.example/g");
  EXPECT_EQ(r[4].valueForHTTPHeaderField("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(r[5].valueForHTTPHeaderField("Content-Type"), "multipart/form-data; boundary=" + B);
}

}  // namespace
}  // namespace pwk
