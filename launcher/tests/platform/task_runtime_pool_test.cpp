#include "platform/task_runtime_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace tidewell {
namespace {

using namespace std::chrono_literals;

// A gate tasks wait at until the test opens it, and a count of arrivals the
// test can wait for (with a generous time-out, so a fault fails instead of
// hanging).
class Gate {
 public:
  void arrive_and_wait() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void arrive() {
    const std::lock_guard lock(mutex_);
    ++arrived_;
    changed_.notify_all();
  }
  bool wait_for_arrivals(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return arrived_ >= count; });
  }
  void open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  int arrived() {
    const std::lock_guard lock(mutex_);
    return arrived_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  bool open_ = false;
};

TEST(ThreadPoolTaskRuntime, BlockedTasksDoNotHoldUpOthers) {
  ThreadPoolTaskRuntime runtime;
  Gate gate;
  // Every task waits until all of them run at the same time.
  for (int i = 0; i < 12; ++i) runtime.spawn([&] { gate.arrive_and_wait(); });
  EXPECT_TRUE(gate.wait_for_arrivals(12));
  gate.open();
}

TEST(ThreadPoolTaskRuntime, PastTheCeilingTasksWaitForAFreeWorker) {
  Gate gate;
  {
    ThreadPoolTaskRuntime runtime(2);
    for (int i = 0; i < 5; ++i) runtime.spawn([&] { gate.arrive_and_wait(); });
    ASSERT_TRUE(gate.wait_for_arrivals(2));
    EXPECT_EQ(runtime.worker_count(), 2u);
    EXPECT_EQ(gate.arrived(), 2);
    gate.open();
    EXPECT_TRUE(gate.wait_for_arrivals(5));
  }
  EXPECT_EQ(gate.arrived(), 5);
}

TEST(ThreadPoolTaskRuntime, IdleWorkersAreReused) {
  ThreadPoolTaskRuntime runtime;
  Gate gate;
  for (int i = 1; i <= 20; ++i) {
    runtime.spawn([&] { gate.arrive(); });
    ASSERT_TRUE(gate.wait_for_arrivals(i));
  }
  // One task at a time needs hardly more than one worker (a worker may not
  // yet be back waiting when the next task comes, so a few may start); a
  // pool that never reused one would hold twenty.
  EXPECT_LE(runtime.worker_count(), 10u);
}

TEST(ThreadPoolTaskRuntime, ATaskThatThrowsEndsAloneAndTheRuntimeGoesOn) {
  Gate gate;
  {
    ThreadPoolTaskRuntime runtime(1);
    runtime.spawn([] { throw std::runtime_error("fatal"); });
    runtime.spawn([&] { gate.arrive(); });
    runtime.spawn([] { throw 7; });
    runtime.spawn([&] { gate.arrive(); });
    EXPECT_TRUE(gate.wait_for_arrivals(2));
    EXPECT_EQ(runtime.worker_count(), 1u);
  }
  EXPECT_EQ(gate.arrived(), 2);
}

TEST(ThreadPoolTaskRuntime, EndingRunsWhatWasSpawned) {
  std::atomic<int> ran{0};
  {
    ThreadPoolTaskRuntime runtime(3);
    for (int i = 0; i < 100; ++i) runtime.spawn([&] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 100);
}

}  // namespace
}  // namespace tidewell
