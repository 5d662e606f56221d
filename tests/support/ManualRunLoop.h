#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/Clock.h"
#include "platform/Dispatch.h"

namespace pwk::test {

// The main and global queues of the test platform, on one thread with a virtual
// clock: nothing runs until the test says so, and "after 10 seconds" takes no time.
class ManualRunLoop : public MainQueue, public GlobalQueue, public Clock {
 public:
  explicit ManualRunLoop(double start = 1'700'000'000) : now_(start) {}

  // MainQueue
  void async(std::function<void()> fn) override { after(0, std::move(fn)); }
  void after(double seconds, std::function<void()> fn) override {
    main_.emplace(std::make_pair(now_ + (seconds < 0 ? 0 : seconds), seq_++), std::move(fn));
  }
  // A background task waiting for the main thread: the main thread is this one.
  void sync(std::function<void()> fn) override { fn(); }

  // Global queue: runs on the next runUntilIdle, before main-queue work due then.
  struct Global : GlobalQueue {
    ManualRunLoop* loop;
    void async(std::function<void()> fn) override { loop->global_.push_back(std::move(fn)); }
  };
  std::shared_ptr<GlobalQueue> globalQueue();

  // Clock
  double now() override { return now_; }
  std::string formatMediumDateTime(double seconds) override;

  // Runs everything due now, including what that work queues for now.
  void runUntilIdle();
  // Moves the clock forward, running what falls due on the way, in order.
  void advance(double seconds);
  // Drops what never ran: queued work may hold the queues themselves.
  void discardPending() {
    main_.clear();
    global_.clear();
  }
  std::size_t pendingMain() const { return main_.size(); }
  std::size_t pendingGlobal() const { return global_.size(); }

 private:
  bool runOneDue();
  double now_;
  std::uint64_t seq_ = 0;
  std::map<std::pair<double, std::uint64_t>, std::function<void()>> main_;
  std::deque<std::function<void()>> global_;
};

}  // namespace pwk::test
