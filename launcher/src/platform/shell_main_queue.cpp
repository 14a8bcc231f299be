#include "platform/shell_main_queue.hpp"

#include <glib.h>

#include <deque>
#include <mutex>
#include <utility>

namespace tidewell::shell {
namespace {

// One queue and at most one scheduled drain: items posted while a drain runs
// (also from the drain's own items) join the queue behind the ones before.
struct MainQueue {
  std::mutex mutex;
  std::deque<std::function<void()>> items;
  bool scheduled = false;
};

MainQueue& main_queue() {
  static MainQueue queue;
  return queue;
}

gboolean drain(gpointer) {
  auto& queue = main_queue();
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(queue.mutex);
      if (queue.items.empty()) {
        queue.scheduled = false;
        return G_SOURCE_REMOVE;
      }
      work = std::move(queue.items.front());
      queue.items.pop_front();
    }
    work();
  }
}

}  // namespace

void post_to_main(std::function<void()> work) {
  auto& queue = main_queue();
  bool wake = false;
  {
    std::lock_guard lock(queue.mutex);
    queue.items.push_back(std::move(work));
    wake = !std::exchange(queue.scheduled, true);
  }
  // Runs the drain at once when called on the loop's own thread, else
  // schedules it on the loop.
  if (wake) g_main_context_invoke(nullptr, drain, nullptr);
}

}  // namespace tidewell::shell
