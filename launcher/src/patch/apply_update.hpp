#pragma once
// The apply_update command: brings the install folder to the build of the
// last successful check_update. It re-verifies doubtful files, downloads and
// installs the rest N at a time, deletes retired files, records the new
// install state and clears `.patch-tmp`. Only one update runs at a time, and
// none while the game runs.

#include <expected>

#include "commands/command_error.hpp"
#include "commands/launcher.hpp"
#include "platform/events.hpp"

namespace tidewell {

class AppHandle;

// code "error": "no update has been checked for yet"
CommandError no_checked_update_error();
// code "updating": "an update is already being installed"
CommandError update_running_error();

// Sends "patch://progress" through `events`. Rejects with the two errors
// above, close_game_error(), or the CommandError of the first PatchError.
// Every way out, a thrown fatal error included, clears the update flag this
// call set.
std::expected<void, CommandError> apply_update(EventSink& events, Launcher& launcher);

// The command body: runs as a task on a worker thread, its progress events
// going to the page through `app`.
std::expected<void, CommandError> apply_update(AppHandle& app, Launcher& launcher);

}  // namespace tidewell
