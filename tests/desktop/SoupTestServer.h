#pragma once

#include <glib.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/Process.h"
#include "platform/Platform.h"

// A libsoup HTTP server on 127.0.0.1 for the desktop tests, with the pieces of
// a desktop process that the network code needs.
namespace pwk::test {

struct ReceivedPart {
  std::string name;
  std::string filename;
  std::string contentType;
  std::string body;
};

struct ReceivedRequest {
  std::string method;
  std::string path;
  std::string query;
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
  // Filled when the body parses as multipart.
  std::vector<ReceivedPart> parts;

  std::string header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct Reply {
  int status = 200;
  std::string contentType = "text/plain";
  std::string body;
  bool chunked = false;  // no Content-Length: the body in chunks
  bool never = false;    // the request is held and never answered
  // When set: the headers at once, then the body one byte at a time, a byte
  // every dripSeconds (chunked), as a slow or hostile server would.
  double dripSeconds = 0;
  std::string location;  // for a redirect
  // When set: the headers at once, then nothing until release(path) sends the
  // whole body; later requests of a released path are answered at once.
  bool held = false;
};

inline Reply reply(int status, std::string body, std::string contentType = "text/plain") {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  r.contentType = std::move(contentType);
  return r;
}

// Runs on a thread of its own with its own main context, so that a test may
// block its main thread on a synchronous load against it.
class SoupTestServer {
 public:
  // Listens on a loopback address of IPv4's 127.0.0.0/8, on a port of its own.
  explicit SoupTestServer(const std::string& address = "127.0.0.1");
  ~SoupTestServer();
  SoupTestServer(const SoupTestServer&) = delete;
  SoupTestServer& operator=(const SoupTestServer&) = delete;

  // "http://<address>:<port>".
  std::string origin() const { return origin_; }
  // What a path answers; unknown paths answer 404 with an empty body.
  void serve(const std::string& path, Reply reply);
  // Sends the bodies that a held reply of the path keeps back; from any thread.
  void release(const std::string& path);
  std::vector<ReceivedRequest> requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string origin_;
};

// A loopback port where nothing listens: bound, then closed.
int closedLoopbackPort();

// Iterates the default main context until done() or the time runs out (a
// guard against hanging, not a measurement). Returns done().
bool runMainUntil(const std::function<bool()>& done, double seconds = 20);

class RecordingLog : public Log {
 public:
  void write(const std::string& line) override {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  }
  std::mutex mutex;
  std::vector<std::string> lines;
};

// A process on the desktop's queues and URL loading, with a recording log.
struct DesktopProcess {
  DesktopProcess();
  // Runs what is still queued for the main thread while the process exists.
  ~DesktopProcess();
  std::shared_ptr<RecordingLog> log = std::make_shared<RecordingLog>();
  std::unique_ptr<Process> process;
};

}  // namespace pwk::test
