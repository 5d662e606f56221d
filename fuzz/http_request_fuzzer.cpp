// The HTTP helper's three request builders take whatever dictionaries their
// callers pass. The input is split at NUL bytes: the address, then key and value
// in turn. A key that starts with \x01 names a file field whose value is the
// file's content; one that starts with \x02 names a file that does not exist.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "net/HttpHelper.h"
#include "tests/support/TestPlatform.h"

namespace {

using Parameters = pwk::HttpHelper::Parameters;

// Temporary folder made once per fuzzing process by LLVMFuzzerInitialize and removed at exit;
// every file part's path lies inside it.
std::string gFolder;

// One input taken apart: fields and files are the maps handed to the builders, while contents and
// missing say what the multipart body and the log should then hold.
struct Input {
  std::string url;
  Parameters fields;
  Parameters files;                             // field -> path
  std::map<std::string, std::string> contents;  // path -> bytes, readable files only
  // File fields whose path is never written, so that opening it fails; each should log exactly one
  // line.
  std::size_t missing = 0;
};

// Pieces after the address pair up as key and value, and an odd last piece is dropped: the bytes u
// NUL a NUL b NUL c give address "u" and field a=b, and "c" goes unused.
Input split(const std::string& data) {
  std::vector<std::string> pieces(1);
  for (char c : data) {
    if (c == '\0') {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  Input in;
  in.url = pieces[0];
  // Each file key takes a new numbered path even when its field repeats, so a path can lose its
  // field to a later key.
  std::size_t fileNumber = 0;
  for (std::size_t i = 1; i + 1 < pieces.size(); i += 2) {
    const std::string& key = pieces[i];
    const std::string& value = pieces[i + 1];
    // An empty key is a plain field; a marked key loses its marker byte to become the field name.
    if (!key.empty() && (key[0] == '\x01' || key[0] == '\x02')) {
      const std::string path = gFolder + "/part" + std::to_string(fileNumber++) + ".bin";
      in.files[key.substr(1)] = path;
      // Only the first marker records bytes to write; a path for the second is never created and
      // so fails to open.
      if (key[0] == '\x01') in.contents[path] = value;
    } else {
      in.fields[key] = value;
    }
  }
  // A field named twice keeps its last path, like the map the callers build.
  std::map<std::string, std::string> kept;
  // Walks the files map after overwrites, so a path whose field a later key took over is neither
  // written nor counted as missing.
  for (const auto& [field, path] : in.files) {
    if (auto it = in.contents.find(path); it != in.contents.end()) {
      kept.insert(*it);
    } else {
      ++in.missing;
    }
  }
  in.contents = std::move(kept);
  return in;
}

// Counts bytes that are not UTF-8 continuation bytes, which for strict UTF-8 is the character
// count: "aé" (61 C3 A9) gives 2.
std::size_t codePoints(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

bool isASCII(const std::string& text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// The expected query text, built apart from the helper: key=value pairs in map order joined by
// "&", nothing escaped.
std::string joined(const Parameters& params) {
  std::string text;
  for (const auto& [key, value] : params) {
    if (!text.empty()) text += '&';
    text += key + "=" + value;
  }
  return text;
}

void checkGet(const pwk::HttpHelper& helper, const Input& in) {
  const pwk::URLRequest get = helper.buildGetRequestToURL(in.url, in.fields);
  const std::string query = joined(in.fields);
  PWK_FUZZ_CHECK(helper.getParamStringFromParams(in.fields) == query);
  PWK_FUZZ_CHECK(get.url == (in.fields.empty() ? in.url : in.url + "?" + query));
  PWK_FUZZ_CHECK(get.method == "GET" && !get.body && get.headers.empty());
  PWK_FUZZ_CHECK(get.timeout == 10.0);
}

void checkForm(const pwk::HttpHelper& helper, const Input& in) {
  const pwk::URLRequest post = helper.buildPostRequestToURL(in.url, in.fields);
  PWK_FUZZ_CHECK(post.url == in.url && post.method == "POST" && post.body);
  const std::string& body = *post.body;
  PWK_FUZZ_CHECK(post.valueForHTTPHeaderField("Content-Length") == std::to_string(body.size()));
  PWK_FUZZ_CHECK(post.valueForHTTPHeaderField("Content-Type") == "application/x-www-form-urlencoded");
  PWK_FUZZ_CHECK(isASCII(body));
  const std::string text = helper.getParamStringFromParams(in.fields);
  // Replacing each non-ASCII sequence by one "?" can only shorten the text.
  PWK_FUZZ_CHECK(body.size() <= text.size());
  if (isASCII(text)) PWK_FUZZ_CHECK(body == text);
  // One "?" for each character outside ASCII, whatever its length.
  if (pwk::fuzz::isStrictUTF8(text)) PWK_FUZZ_CHECK(body.size() == codePoints(text));
}

// The log must hold only lines from this build, so that its count is the number of files that
// failed to load.
void checkMultipart(const pwk::HttpHelper& helper, const Input& in, const pwk::test::TestLog& log) {
  const std::string boundary = pwk::HttpHelper::kBoundary;
  const pwk::URLRequest post = helper.buildPostRequestToURL(in.url, in.fields, in.files);
  PWK_FUZZ_CHECK(post.url == in.url && post.method == "POST" && post.body);
  const std::string& body = *post.body;
  PWK_FUZZ_CHECK(post.valueForHTTPHeaderField("Content-Length") == std::to_string(body.size()));
  PWK_FUZZ_CHECK(post.valueForHTTPHeaderField("Content-Type") == "multipart/form-data; boundary=" + boundary);
  PWK_FUZZ_CHECK(log.lines.size() == in.missing);

  // Every part appears whole, followed by the boundary line that ends it, and
  // the body is exactly the parts between an opening and a closing boundary.
  const std::string open = "--" + boundary + "\r\n";
  const std::string close = "\r\n--" + boundary + "--\r\n";
  std::size_t expected = 0;
  auto expectPart = [&](const std::string& part) {
    // CR LF and a boundary follow each whole part, whether the next part's opening line or the
    // closing one.
    PWK_FUZZ_CHECK(body.find(part + "\r\n--" + boundary) != std::string::npos);
    expected += open.size() + part.size();
  };
  for (const auto& [field, path] : in.files) {
    auto it = in.contents.find(path);
    if (it == in.contents.end()) continue;
    expectPart("Content-Disposition: form-data; name=\"" + field + "\"; filename=\"" +
               std::filesystem::path(path).filename().string() +
               "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + it->second);
  }
  for (const auto& [key, value] : in.fields) {
    expectPart("Content-Disposition: form-data; name=\"" + key + "\"\r\n\r\n" + value);
  }
  const std::size_t parts = in.contents.size() + in.fields.size();
  if (parts == 0) {
    PWK_FUZZ_CHECK(body.empty());
    return;
  }
  // One CR LF sits between each pair of neighbouring parts, then the closing line: one file and
  // one field give twice open, both parts, 2 and close.
  expected += 2 * (parts - 1) + close.size();
  PWK_FUZZ_CHECK(body.size() == expected);
  PWK_FUZZ_CHECK(body.rfind(open, 0) == 0);
  PWK_FUZZ_CHECK(body.size() >= close.size() &&
                 body.compare(body.size() - close.size(), close.size(), close) == 0);
}

}  // namespace

// Makes a unique folder for the file parts, aborting when it cannot, and removes it with
// everything in it when the process exits.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/pwk-fuzz-http-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  gFolder = pattern;
  atexit([] { std::filesystem::remove_all(gFolder); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input in = split(std::string(reinterpret_cast<const char*>(data), size));
  // Readable file parts are written before any request is built, so that the multipart builder
  // finds them.
  for (const auto& [path, content] : in.contents) std::ofstream(path, std::ios::binary) << content;

  pwk::test::FreshProcess p;
  auto helper = pwk::HttpHelper::make();
  checkGet(*helper, in);
  checkForm(*helper, in);
  checkMultipart(*helper, in, *p.t.log);

  // Paths repeat across inputs, since numbering starts again at part0.bin, so a file left behind
  // would make a later missing path readable.
  for (const auto& [path, content] : in.contents) std::filesystem::remove(path);
  return 0;
}
