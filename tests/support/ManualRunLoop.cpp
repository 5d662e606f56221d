/*
 * Drives the test queues by hand. Global work runs first, in FIFO order. Main work is ordered by
 * (due time, sequence), so items due at the same time run in the order they were queued. advance
 * moves the virtual clock to each due time in turn. For example, at 100, advance(10) with work at
 * 103 and 108 runs both, then leaves the clock at 110.
 */
#include "tests/support/ManualRunLoop.h"

#include <ctime>
#include <memory>

namespace pwk::test {

std::shared_ptr<GlobalQueue> ManualRunLoop::globalQueue() {
  auto g = std::make_shared<Global>();
  g->loop = this;
  return g;
}

std::string ManualRunLoop::formatMediumDateTime(double seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

bool ManualRunLoop::runOneDue() {
  if (!global_.empty()) {
    auto fn = std::move(global_.front());
    global_.pop_front();
    fn();
    return true;
  }
  auto it = main_.begin();
  // Main work due later than now_ stops the run; global work never waits on the clock.
  if (it == main_.end() || it->first.first > now_) return false;
  auto fn = std::move(it->second);
  main_.erase(it);
  fn();
  return true;
}

void ManualRunLoop::runUntilIdle() {
  while (runOneDue()) {
  }
}

void ManualRunLoop::advance(double seconds) {
  const double end = now_ + seconds;
  runUntilIdle();
  while (!main_.empty() && main_.begin()->first.first <= end) {
    now_ = std::max(now_, main_.begin()->first.first);
    runUntilIdle();
  }
  now_ = end;
  runUntilIdle();
}

}  // namespace pwk::test
