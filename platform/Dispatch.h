#pragma once

#include <functional>

namespace pwk {

// The main thread's queue. Everything of the app's own runs on it.
class MainQueue {
 public:
  virtual ~MainQueue() = default;
  virtual void async(std::function<void()> fn) = 0;
  // One-shot delayed call on the main run loop.
  virtual void after(double seconds, std::function<void()> fn) = 0;
  // For a background task that must wait until the main thread has run fn.
  virtual void sync(std::function<void()> fn) = 0;
};

// The background queue of default priority.
class GlobalQueue {
 public:
  virtual ~GlobalQueue() = default;
  virtual void async(std::function<void()> fn) = 0;
};

}  // namespace pwk
