#pragma once
// The thread that tells the page when a started game ends.

#include <chrono>
#include <memory>

#include "commands/app_handle.hpp"
#include "commands/launcher.hpp"
#include "game/game_slot.hpp"

namespace tidewell {

inline constexpr std::chrono::milliseconds exit_watch_period{500};

// Every `period`: asks whether the game runs, then takes its recorded end.
// An end is sent once as "game://exited" and the watch stops; it also stops,
// silently, once the game is gone and no end is left to report (another
// watcher took it). Holds the slot's mutex only inside those two calls.
void watch_game_exit(AppHandle& app, std::shared_ptr<Guarded<GameSlot>> slot,
                     std::chrono::milliseconds period = exit_watch_period);

}  // namespace tidewell
