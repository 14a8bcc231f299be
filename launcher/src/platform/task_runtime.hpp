#pragma once
// The async runtime: a pool of worker threads that runs each submitted task
// to its end. Tasks run concurrently and finish in any order.

#include <functional>

namespace tidewell {

class TaskRuntime {
 public:
  virtual ~TaskRuntime() = default;
  // Starts `task` on a worker and returns at once. A task that fails
  // fatally (throws) ends alone; the runtime and other tasks go on.
  virtual void spawn(std::function<void()> task) = 0;
};

}  // namespace tidewell
