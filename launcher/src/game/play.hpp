#pragma once
// The page's play command: start the game the install state names and
// watch for its end.

#include <chrono>
#include <expected>

#include "commands/app_handle.hpp"
#include "commands/command_error.hpp"
#include "commands/launcher.hpp"
#include "game/exit_watcher.hpp"
#include "game/launch_game.hpp"

namespace tidewell {

struct PlayTiming {
  StartWatch start_watch;
  std::chrono::milliseconds exit_watch_period = tidewell::exit_watch_period;
};

// Refuses with "updating" while a game update is being installed; otherwise
// starts the install state's client (default "qvclient.exe") with its
// remembered realm and, once started, a detached exit watcher. Blocks for
// the start watch. Throws std::runtime_error("failed to spawn thread") when
// the watcher cannot be started: the game runs by then, so that is fatal.
std::expected<void, CommandError> play(AppHandle& app, Launcher& launcher, const PlayTiming& timing = {});

}  // namespace tidewell
