/*
 * Counts each task from queueing until it has run and its captures are released, feeding idle().
 */
#include "platform/gtk/DrainableGlobalQueue.h"

namespace pwk::gtk {

void DrainableGlobalQueue::async(std::function<void()> fn) {
  ++*inFlight_;
  auto task = std::make_shared<std::function<void()>>(std::move(fn));
  // The counter travels by shared pointer, so a task finishing after this queue is gone still has
  // it.
  queue_->async([task, inFlight = inFlight_] {
    (*task)();
    *task = nullptr;
    --*inFlight;
  });
}

}  // namespace pwk::gtk
