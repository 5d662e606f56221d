#include "platform/gtk/GlibDispatch.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace pwk::gtk {

namespace {

using Task = std::function<void()>;

gboolean runOnce(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_REMOVE;
}

void deleteTask(gpointer data) { delete static_cast<Task*>(data); }

// The task is owned by the source from here on: run once, or released unrun
// with the context.
void attach(GMainContext* context, GSource* source, Task fn) {
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, runOnce, new Task(std::move(fn)), deleteTask);
  g_source_attach(source, context);
  g_source_unref(source);
}

}  // namespace

GlibMainQueue::GlibMainQueue()
    : context_(g_main_context_ref(g_main_context_default())), mainThread_(std::this_thread::get_id()) {}

GlibMainQueue::~GlibMainQueue() { g_main_context_unref(context_); }

bool GlibMainQueue::isMainThread() const {
  return std::this_thread::get_id() == mainThread_ || g_main_context_is_owner(context_);
}

void GlibMainQueue::async(std::function<void()> fn) {
  // An idle source at default priority, like g_main_context_invoke's, but
  // never run inline: callers rely on "after the current work has returned".
  // Sources of one priority are dispatched in the order they were attached.
  attach(context_, g_idle_source_new(), std::move(fn));
}

void GlibMainQueue::after(double seconds, std::function<void()> fn) {
  const double ms = std::max(0.0, seconds) * 1000.0;
  attach(context_, g_timeout_source_new(static_cast<guint>(std::min(ms, double(G_MAXUINT)))), std::move(fn));
}

void GlibMainQueue::sync(std::function<void()> fn) {
  if (isMainThread()) {
    fn();
    return;
  }
  // The caller is woken when the task is released, whether it ran or was
  // dropped unrun with the context, so that it can never wait forever on a
  // task that no longer exists.
  struct Waiter {
    std::mutex mutex;
    std::condition_variable released;
    bool done = false;
  };
  struct Release {
    explicit Release(std::shared_ptr<Waiter> w) : waiter(std::move(w)) {}
    ~Release() {
      std::lock_guard lock(waiter->mutex);
      waiter->done = true;
      waiter->released.notify_all();
    }
    Release(const Release&) = delete;
    Release& operator=(const Release&) = delete;
    std::shared_ptr<Waiter> waiter;
  };
  auto waiter = std::make_shared<Waiter>();
  async([fn = std::move(fn), release = std::make_shared<Release>(waiter)]() mutable {
    fn();
    release.reset();
  });
  std::unique_lock lock(waiter->mutex);
  waiter->released.wait(lock, [&] { return waiter->done; });
}

GlibGlobalQueue::GlibGlobalQueue(unsigned maxThreads) {
  if (maxThreads == 0) maxThreads = std::clamp(g_get_num_processors(), 2u, 8u);
  pool_ = g_thread_pool_new(
      [](gpointer data, gpointer) {
        std::unique_ptr<Task> task(static_cast<Task*>(data));
        (*task)();
      },
      nullptr, static_cast<gint>(maxThreads), FALSE, nullptr);
}

GlibGlobalQueue::~GlibGlobalQueue() { g_thread_pool_free(pool_, FALSE, TRUE); }

void GlibGlobalQueue::async(std::function<void()> fn) {
  g_thread_pool_push(pool_, new Task(std::move(fn)), nullptr);
}

}  // namespace pwk::gtk
