#include "platform/task_runtime_pool.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

namespace tidewell {

ThreadPoolTaskRuntime::ThreadPoolTaskRuntime(std::size_t max_workers)
    : max_workers_(std::max<std::size_t>(max_workers, 1)) {
  const std::lock_guard lock(mutex_);
  workers_.emplace_back([this] { work(); });
  ++idle_;
}

ThreadPoolTaskRuntime::~ThreadPoolTaskRuntime() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void ThreadPoolTaskRuntime::spawn(std::function<void()> task) {
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    // Every free worker is already claimed by a task waiting in the queue:
    // grow. A thread that cannot be started leaves the task queued for the
    // workers there are.
    if (queue_.size() > idle_ && workers_.size() < max_workers_) {
      try {
        workers_.emplace_back([this] { work(); });
        ++idle_;
      } catch (const std::system_error&) {
      }
    }
  }
  wake_.notify_one();
}

std::size_t ThreadPoolTaskRuntime::worker_count() const {
  const std::lock_guard lock(mutex_);
  return workers_.size();
}

void ThreadPoolTaskRuntime::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and nothing left to run
    auto task = std::move(queue_.front());
    queue_.pop_front();
    --idle_;
    lock.unlock();
    // A task that fails fatally ends alone; the worker takes the next one.
    try {
      task();
    } catch (...) {
    }
    task = nullptr;  // whatever the task held is released outside the lock
    lock.lock();
    ++idle_;
  }
}

}  // namespace tidewell
