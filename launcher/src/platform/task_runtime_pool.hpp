#pragma once
// The async runtime as a pool of worker threads. A spawned task goes to an
// idle worker; when none is idle the pool grows, up to a ceiling, so that a
// few long tasks (downloads, slow site reads) never hold up the others. Past
// the ceiling tasks wait in order for the next free worker. Idle workers are
// kept for the next task.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/task_runtime.hpp"

namespace tidewell {

class ThreadPoolTaskRuntime final : public TaskRuntime {
 public:
  static constexpr std::size_t default_max_workers = 64;

  // Starts one worker at once; throws std::system_error when even that
  // thread cannot be started.
  explicit ThreadPoolTaskRuntime(std::size_t max_workers = default_max_workers);
  // Runs every task already spawned to its end, then joins the workers.
  ~ThreadPoolTaskRuntime() override;

  ThreadPoolTaskRuntime(const ThreadPoolTaskRuntime&) = delete;
  ThreadPoolTaskRuntime& operator=(const ThreadPoolTaskRuntime&) = delete;

  void spawn(std::function<void()> task) override;

  std::size_t worker_count() const;

 private:
  void work();

  const std::size_t max_workers_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> workers_;
  std::size_t idle_ = 0;  // workers not running a task, those still starting included
  bool stopping_ = false;
};

}  // namespace tidewell
