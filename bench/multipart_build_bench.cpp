// Building a multipart upload of one large file. The builder should copy the
// file once, straight into a body reserved at its final size: peak memory about
// one body above the baseline, however large the file.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/Process.h"
#include "net/HttpHelper.h"

namespace {

class StderrLog : public pwk::Log {
 public:
  void write(const std::string& line) override { std::fprintf(stderr, "%s\n", line.c_str()); }
};

// A file of the given size in the temporary folder, removed at exit.
class ScratchFile {
 public:
  explicit ScratchFile(std::size_t bytes) {
    char pattern[] = "/tmp/pwk-bench-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) std::abort();
    close(fd);
    path_ = pattern;
    std::ofstream out(path_, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + 7);
    for (std::size_t written = 0; written < bytes; written += block.size()) {
      out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), bytes - written)));
    }
  }
  ~ScratchFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

double peakRSSMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

void BM_BuildMultipartOfOneFile(benchmark::State& state) {
  pwk::Platform platform;
  platform.log = std::make_shared<StderrLog>();
  pwk::Process process(std::move(platform));

  const auto fileBytes = static_cast<std::size_t>(state.range(0)) << 20;
  ScratchFile file(fileBytes);
  auto helper = pwk::HttpHelper::make();

  std::size_t bodyBytes = 0;
  for (auto _ : state) {
    pwk::URLRequest request = helper->buildPostRequestToURL("http://127.0.0.1/upload", {{"title", "bench"}},
                                                            {{"file", file.path()}});
    if (request.body->size() < fileBytes) state.SkipWithError("the file was left out");
    benchmark::DoNotOptimize(request.body->data());
    bodyBytes = request.body->size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileBytes));
  state.counters["file_MiB"] = static_cast<double>(state.range(0));
  // What the request itself holds: the file, the field and the multipart framing.
  state.counters["body_bytes"] = static_cast<double>(bodyBytes);
  // The process's peak so far, earlier (smaller) runs included.
  state.counters["peak_rss_MiB"] = peakRSSMiB();
}

BENCHMARK(BM_BuildMultipartOfOneFile)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
