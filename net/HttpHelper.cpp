/*
 * Builds HTTP requests from parameter maps and hands them to the platform's URL loader, either
 * blocking or with a completion. A GET appends the joined key=value text to the address, a plain
 * POST sends that text as a form body with non-ASCII characters replaced, and a POST with files
 * streams each opened file into a multipart body, files before fields. A helper can also gather
 * values and file names through addValue and addFileName, then send or sendAsync. Each send stores
 * the response and error on the helper, and the asynchronous path keeps the helper alive until its
 * callback runs.
 */
#include "net/HttpHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "app/Process.h"

namespace pwk {

namespace {

std::string upperCased(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// False when no method is set; otherwise the match ignores ASCII case, so "post" matches "POST".
bool methodIs(const std::optional<std::string>& method, const char* word) {
  return method && upperCased(*method) == word;
}

void log(const std::string& line) { platform().log->write(line); }

// Every character outside ASCII becomes one "?", whatever its UTF-8 length; a
// byte that starts no complete sequence counts as one character.
std::string lossyASCII(const std::string& text) {
  auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = byteAt(i);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // Lead bytes C2–DF, E0–EF and F0–F4 announce sequences of 2, 3 and 4 bytes; any other byte at
    // or above 0x80, a stray continuation byte included, stands alone.
    std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 1;
    // Counts the continuation bytes that actually follow, stopping at the announced length or the
    // end of the text.
    std::size_t n = 1;
    while (n < length && i + n < text.size() && (byteAt(i + n) & 0xC0) == 0x80) ++n;
    out += '?';
    i += n == length ? length : 1;
  }
  return out;
}

// "/tmp/x/a.bin" gives "a.bin", a path without "/" comes back whole, and one ending in "/" gives
// an empty name.
std::string lastPathComponent(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An open file of the multipart body; closes itself.
struct OpenFile {
  // Opens read-only with close-on-exec; a failed open, a failed fstat or a directory leaves fd at
  // -1. Only a regular file gets a size, so a pipe reports 0 and appendTo reads it to its end.
  explicit OpenFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) close();
    if (fd >= 0 && S_ISREG(st.st_mode)) size = static_cast<std::size_t>(st.st_size);
  }
  ~OpenFile() { close(); }
  // The moved-from file gives up its descriptor, so only one owner closes it; FilePart values are
  // moved into a vector, which needs this.
  OpenFile(OpenFile&& other) noexcept : fd(std::exchange(other.fd, -1)), size(other.size) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  OpenFile& operator=(OpenFile&&) = delete;

  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  // Appends the whole file to body. False on a read error; body is then as
  // long as it was before.
  bool appendTo(std::string& body) const {
    // Callers reach this only with fd open, since buildPostRequestToURL checks fd first.
    const std::size_t start = body.size();
    auto fail = [&] {
      body.resize(start);
      return false;
    };
    // The size fstat reported goes straight into the body's storage...
    std::size_t used = start;
    body.resize(start + size);
    while (used < body.size()) {
      ssize_t got = ::read(fd, body.data() + used, body.size() - used);
      // A read cut short by a signal is retried rather than taken as a failure.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return fail();
      if (got == 0) break;  // it shrank meanwhile
      used += static_cast<std::size_t>(got);
    }
    body.resize(used);
    // ...then whatever lies beyond it: a file that grew meanwhile, or one that
    // has no size (a pipe).
    char chunk[16 * 1024];
    for (;;) {
      ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return fail();
      if (got == 0) return true;
      body.append(chunk, static_cast<std::size_t>(got));
    }
  }

  int fd;
  // Only a hint for reserving space; appendTo reads until end of file whatever it says.
  std::size_t size = 0;
};

}  // namespace

// Every helper is made here and owned by a shared_ptr, which the shared_from_this in
// sendAsyncRequest needs.
std::shared_ptr<HttpHelper> HttpHelper::make() { return std::make_shared<HttpHelper>(Passkey{}); }

// Class conveniences: one fresh helper per call. The asynchronous ones' helper
// lives on inside the pending callback.

HttpHelper::Body HttpHelper::Class::sendGetRequestToURL(const std::string& url,
                                                        const Parameters& parameters) {
  return make()->sendGetRequestToURL(url, parameters);
}

void HttpHelper::Class::sendAsyncGetRequestToURL(const std::string& url, const Parameters& parameters,
                                                 Completion completion) {
  make()->sendAsyncGetRequestToURL(url, parameters, std::move(completion));
}

HttpHelper::Body HttpHelper::Class::sendPostRequestToURL(const std::string& url,
                                                         const Parameters& parameters) {
  return make()->sendPostRequestToURL(url, parameters);
}

void HttpHelper::Class::sendAsyncPostRequestToURL(const std::string& url, const Parameters& parameters,
                                                  Completion completion) {
  make()->sendAsyncPostRequestToURL(url, parameters, std::move(completion));
}

HttpHelper::Body HttpHelper::Class::sendPostRequestToURL(const std::string& url, const Parameters& parameters,
                                                         const Parameters& files) {
  return make()->sendPostRequestToURL(url, parameters, files);
}

void HttpHelper::Class::sendAsyncPostRequestToURL(const std::string& url, const Parameters& parameters,
                                                  const Parameters& files, Completion completion) {
  make()->sendAsyncPostRequestToURL(url, parameters, files, std::move(completion));
}

HttpHelper::Body HttpHelper::sendGetRequestToURL(const std::string& url, const Parameters& parameters) {
  return sendRequest(buildGetRequestToURL(url, parameters));
}

void HttpHelper::sendAsyncGetRequestToURL(const std::string& url, const Parameters& parameters,
                                          Completion completion) {
  sendAsyncRequest(buildGetRequestToURL(url, parameters), std::move(completion));
}

HttpHelper::Body HttpHelper::sendPostRequestToURL(const std::string& url, const Parameters& parameters) {
  return sendRequest(buildPostRequestToURL(url, parameters));
}

void HttpHelper::sendAsyncPostRequestToURL(const std::string& url, const Parameters& parameters,
                                           Completion completion) {
  sendAsyncRequest(buildPostRequestToURL(url, parameters), std::move(completion));
}

HttpHelper::Body HttpHelper::sendPostRequestToURL(const std::string& url, const Parameters& parameters,
                                                  const Parameters& files) {
  return sendRequest(buildPostRequestToURL(url, parameters, files));
}

void HttpHelper::sendAsyncPostRequestToURL(const std::string& url, const Parameters& parameters,
                                           const Parameters& files, Completion completion) {
  sendAsyncRequest(buildPostRequestToURL(url, parameters, files), std::move(completion));
}

// Creates the map on first use; a repeated name replaces its value. Always returns true.
bool HttpHelper::addValue(const std::string& value, const std::string& forQueryParam) {
  if (!formParams_) formParams_.emplace();
  (*formParams_)[forQueryParam] = value;
  return true;
}

// Refuses files while the method is GET in any case, logging one line; the map is still created
// but stays empty, so requestFromProperties does not go multipart.
bool HttpHelper::addFileName(const std::string& fileName, const std::string& forQueryParam) {
  if (!fileParams_) fileParams_.emplace();
  if (methodIs(method_, "GET")) {
    log("addFileName error: cannot send file with GET request");
    return false;
  }
  (*fileParams_)[forQueryParam] = fileName;
  return true;
}

std::optional<URLRequest> HttpHelper::requestFromProperties() const {
  const std::string address = url_.value_or(std::string());
  const Parameters fields = formParams_.value_or(Parameters());
  // Files win over the method: a request with any file is a multipart POST, even if the method was
  // set to GET after the file was added.
  if (fileParams_ && !fileParams_->empty()) return buildPostRequestToURL(address, fields, *fileParams_);
  if (methodIs(method_, "POST")) return buildPostRequestToURL(address, fields);
  if (methodIs(method_, "GET")) return buildGetRequestToURL(address, fields);
  // An unknown or unset method builds nothing; an unset one is logged as "(null)".
  log("sendRequest error: unknown method: " + method_.value_or("(null)"));
  return std::nullopt;
}

HttpHelper::Body HttpHelper::send() {
  auto request = requestFromProperties();
  // Nothing is sent, so the stored response and error keep their earlier values.
  if (!request) return std::nullopt;
  return sendRequest(*request);
}

void HttpHelper::sendAsync(Completion completion) {
  auto request = requestFromProperties();
  // The completion is never called when no request could be built.
  if (!request) return;
  sendAsyncRequest(*request, std::move(completion));
}

HttpHelper::Body HttpHelper::sendRequest(const URLRequest& request) {
  // Blocks until the loader returns; the response and error replace those of any earlier send.
  URLLoadResult result = platform().urlLoader->sendSynchronousRequest(request);
  response_ = std::move(result.response);
  error_ = std::move(result.error);
  return std::move(result.data);
}

void HttpHelper::sendAsyncRequest(const URLRequest& request, Completion completion) {
  // Capturing shared_from_this keeps the helper, a class convenience's temporary one included,
  // alive until the loader calls back; response and error are stored before the completion runs so
  // that it can read them from the helper.
  platform().urlLoader->sendAsynchronousRequest(
      request, [self = shared_from_this(), completion = std::move(completion)](URLLoadResult result) {
        self->response_ = result.response;
        self->error_ = result.error;
        completion(result.response, result.data, result.error);
      });
}

// Joins key=value pairs with "&" in the map's order, escaping nothing; an empty map gives an empty
// string and a single empty key gives "=".
std::string HttpHelper::getParamStringFromParams(const Parameters& params) const {
  std::string text;
  for (const auto& [key, value] : params) {
    if (!text.empty()) text += '&';
    text += key;
    text += '=';
    text += value;
  }
  return text;
}

URLRequest HttpHelper::buildGetRequestToURL(const std::string& url, const Parameters& parameters) const {
  URLRequest request;
  const std::string query = getParamStringFromParams(parameters);
  request.url = query.empty() ? url : url + "?" + query;
  // Always fetched fresh, with a ten second timeout; the method is not set here.
  request.cachePolicy = URLRequest::kReloadIgnoringLocalAndRemoteCacheData;
  request.timeout = 10.0;
  return request;
}

URLRequest HttpHelper::buildPostRequestToURL(const std::string& url, const Parameters& parameters) const {
  URLRequest request;
  request.url = url;
  request.method = "POST";
  // Non-ASCII characters become "?" before the length is taken, so Content-Length counts the bytes
  // actually sent.
  std::string body = lossyASCII(getParamStringFromParams(parameters));
  request.setValueForHTTPHeaderField(std::to_string(body.size()), "Content-Length");
  request.setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
  request.body = std::move(body);
  return request;
}

// Files come before fields; each part opens with a boundary line and is separated from the next by
// CR LF, with the closing line last. A lone field a=1 gives the boundary line, the
// Content-Disposition header naming a, a blank line, 1, CR LF and the closing line.
URLRequest HttpHelper::buildPostRequestToURL(const std::string& url, const Parameters& parameters,
                                             const Parameters& files) const {
  const std::string boundary = kBoundary;
  const std::string boundaryLine = "--" + boundary + "\r\n";
  const std::string closing = "\r\n--" + boundary + "--\r\n";
  const std::string fieldOpen = "Content-Disposition: form-data; name=\"";
  const std::string fieldClose = "\"\r\n\r\n";

  // Files are opened first so that the body can be reserved at its full size
  // and each file read once, straight into it: uploads can be large.
  struct FilePart {
    std::string header;
    std::string path;
    OpenFile file;
  };
  std::vector<FilePart> fileParts;
  fileParts.reserve(files.size());
  // A reserve estimate: each part counts 2 bytes of CR LF though the first has none, and a file
  // without a reported size counts 0.
  std::size_t estimate = closing.size();
  for (const auto& [field, path] : files) {
    std::string header = fieldOpen + field + "\"; filename=\"" + lastPathComponent(path) +
                         "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    // A file that fails to open is kept with fd -1, so the loop below drops its part and logs it.
    OpenFile file(path);
    estimate += 2 + boundaryLine.size() + header.size() + file.size;
    fileParts.push_back({std::move(header), path, std::move(file)});
  }
  for (const auto& [key, value] : parameters) {
    estimate += 2 + boundaryLine.size() + fieldOpen.size() + key.size() + fieldClose.size() + value.size();
  }

  std::string body;
  body.reserve(estimate);
  // The CR LF before a boundary line ends the part before it; the first part
  // has none before it.
  auto beginPart = [&] {
    if (!body.empty()) body += "\r\n";
    body += boundaryLine;
  };
  for (const FilePart& part : fileParts) {
    // Marks where the part begins, before its separator and boundary line, so that a failed file
    // is cut out completely.
    const std::size_t start = body.size();
    beginPart();
    body += part.header;
    // A negative fd covers a missing path and a directory; after a read error appendTo has already
    // restored the body, and this also cuts back the header.
    if (part.file.fd < 0 || !part.file.appendTo(body)) {
      body.resize(start);
      // One log line per failed file; the body goes on with the next part.
      log("Error: error loading file: " + part.path);
    }
  }
  for (const auto& [key, value] : parameters) {
    beginPart();
    body += fieldOpen;
    body += key;
    body += fieldClose;
    body += value;
  }
  // With no part left, for instance when every file failed and there are no fields, the body stays
  // empty with no closing line and Content-Length 0.
  if (!body.empty()) body += closing;

  URLRequest request;
  request.url = url;
  request.method = "POST";
  request.setValueForHTTPHeaderField(std::to_string(body.size()), "Content-Length");
  request.setValueForHTTPHeaderField("multipart/form-data; boundary=" + boundary, "Content-Type");
  request.body = std::move(body);
  return request;
}

}  // namespace pwk
