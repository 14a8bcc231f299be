#include "game/exit_watcher.hpp"

#include <thread>
#include <utility>

#include "game/game_exit.hpp"
#include "game/running_game.hpp"

namespace tidewell {

void watch_game_exit(AppHandle& app, std::shared_ptr<Guarded<GameSlot>> slot, std::chrono::milliseconds period) {
  for (;;) {
    std::this_thread::sleep_for(period);
    const bool running = game_running(*slot);
    if (auto exit = take_game_exit(*slot)) {
      try {
        app.events().emit("game://exited", game_exit_to_json(*exit).dump());
      } catch (...) {
        // The end has been taken from the slot; a lost event is not retried.
      }
      return;
    }
    if (!running) return;
  }
}

}  // namespace tidewell
