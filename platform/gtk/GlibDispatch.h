#pragma once

#include <glib.h>

#include <functional>
#include <thread>

#include "platform/Dispatch.h"

namespace pwk::gtk {

// The main queue of the desktop: the default GMainContext, run by the main
// thread (gtk_main, g_application_run or a test's own iterations).
//
// Make it on the main thread: sync() recognises the main thread as the one that
// made the queue (or any thread that owns the default context at the time).
//
//   async(fn)       fn runs on a later iteration of the main context, in the
//                   order of the calls; never inline, even on the main thread.
//   after(s, fn)    fn runs once, on the main context, s seconds from now
//                   (negative means now); millisecond resolution.
//   sync(fn)        from a background thread: fn runs on the main context and
//                   the caller waits until it has returned. On the main thread
//                   itself fn runs inline, since waiting for the main thread
//                   there could never end.
//
// Work that has not run when the context is destroyed is released unrun. The
// queue holds no state of its own beyond the context, so any number of copies
// may exist and a queue may be destroyed while its work is pending.
class GlibMainQueue : public MainQueue {
 public:
  GlibMainQueue();
  ~GlibMainQueue() override;
  GlibMainQueue(const GlibMainQueue&) = delete;
  GlibMainQueue& operator=(const GlibMainQueue&) = delete;

  void async(std::function<void()> fn) override;
  void after(double seconds, std::function<void()> fn) override;
  void sync(std::function<void()> fn) override;

  // True on the thread that runs this queue's work.
  bool isMainThread() const;

 private:
  GMainContext* context_;
  std::thread::id mainThread_;
};

// The background queue of the desktop: a GThreadPool of a few workers. Work
// runs in no particular order relative to other work, on whichever worker is
// free; a task must not assume which thread, nor that it runs alone.
//
// Destroying the queue waits for every task already queued to finish. Do not
// destroy it on the main thread while a queued task waits for the main thread
// (main.sync): that wait would never end.
class GlibGlobalQueue : public GlobalQueue {
 public:
  // maxThreads 0 picks the number of processors, at least 2 and at most 8.
  explicit GlibGlobalQueue(unsigned maxThreads = 0);
  ~GlibGlobalQueue() override;
  GlibGlobalQueue(const GlibGlobalQueue&) = delete;
  GlibGlobalQueue& operator=(const GlibGlobalQueue&) = delete;

  void async(std::function<void()> fn) override;

 private:
  GThreadPool* pool_;
};

}  // namespace pwk::gtk
