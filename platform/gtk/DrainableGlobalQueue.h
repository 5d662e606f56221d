#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/Dispatch.h"

namespace pwk::gtk {

// A background queue that knows whether any of its work is still running.
// Work may hold the last reference to an object of the main thread (the app
// delegate, and through it the window and its pages); the app waits for that
// work before it releases the main thread's objects, so they never die on a
// worker thread.
class DrainableGlobalQueue : public GlobalQueue {
 public:
  explicit DrainableGlobalQueue(std::shared_ptr<GlobalQueue> queue) : queue_(std::move(queue)) {}

  void async(std::function<void()> fn) override;
  // No work queued or running, its captured state released too.
  bool idle() const { return *inFlight_ == 0; }

 private:
  std::shared_ptr<GlobalQueue> queue_;
  std::shared_ptr<std::atomic<int>> inFlight_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace pwk::gtk
