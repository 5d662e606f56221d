#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/gtk/GlibDispatch.h"
#include "tests/desktop/SoupTestServer.h"

namespace pwk::gtk {
namespace {

TEST(GlibMainQueue, AsyncRunsLaterInOrderOfTheCalls) {
  GlibMainQueue main;
  std::vector<int> ran;
  main.async([&] {
    ran.push_back(1);
    main.async([&] { ran.push_back(3); });  // queued behind work already waiting
  });
  main.async([&] { ran.push_back(2); });
  EXPECT_TRUE(ran.empty());
  ASSERT_TRUE(test::runMainUntil([&] { return ran.size() == 3; }));
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(GlibMainQueue, AfterRunsOnceAfterWorkDueNow) {
  GlibMainQueue main;
  std::vector<std::string> ran;
  main.after(0.05, [&] { ran.push_back("after"); });
  main.after(-1, [&] { ran.push_back("negative"); });
  main.async([&] { ran.push_back("async"); });
  ASSERT_TRUE(test::runMainUntil([&] { return ran.size() == 3; }));
  EXPECT_EQ(ran.back(), "after");
  // Once only: nothing more turns up while the loop keeps going.
  main.after(0.1, [&] { ran.push_back("end"); });
  ASSERT_TRUE(test::runMainUntil([&] { return ran.back() == "end"; }));
  EXPECT_EQ(ran.size(), 4u);
}

TEST(GlibMainQueue, SyncFromTheMainThreadRunsInline) {
  GlibMainQueue main;
  bool ran = false;
  main.sync([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(main.isMainThread());
}

TEST(GlibMainQueue, SyncFromAWorkerRunsOnTheMainThreadAndWaits) {
  GlibMainQueue main;
  const auto mainThread = std::this_thread::get_id();
  std::thread::id ranOn;
  std::atomic<bool> workerSawIt{false};
  std::atomic<bool> workerDone{false};
  std::thread worker([&] {
    EXPECT_FALSE(main.isMainThread());
    int value = 0;
    main.sync([&] {
      ranOn = std::this_thread::get_id();
      value = 42;
    });
    workerSawIt = value == 42;
    workerDone = true;
  });
  ASSERT_TRUE(test::runMainUntil([&] { return workerDone.load(); }));
  worker.join();
  EXPECT_EQ(ranOn, mainThread);
  EXPECT_TRUE(workerSawIt);
}

TEST(GlibGlobalQueue, RunsEveryTaskOffTheMainThreadAndDrainsWhenDestroyed) {
  std::mutex mutex;
  std::set<std::thread::id> threads;
  std::atomic<int> done{0};
  {
    GlibGlobalQueue global(4);
    for (int i = 0; i < 64; ++i) {
      global.async([&] {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
        ++done;
      });
    }
  }
  EXPECT_EQ(done, 64);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
  EXPECT_LE(threads.size(), 4u);
}

}  // namespace
}  // namespace pwk::gtk
