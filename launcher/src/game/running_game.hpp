#pragma once
// The shared game slot's three operations: refresh it, ask whether the game
// still runs, and collect the end of the last started game. Each takes the
// slot's mutex for its own duration only.

#include <optional>

#include "commands/launcher.hpp"
#include "game/game_exit.hpp"
#include "game/game_slot.hpp"

namespace tidewell {

// With the slot's mutex held: polls the held process without waiting and,
// when it has ended or cannot be polled, records its end and releases it.
void refresh_game_slot(GameSlot& slot);

// Whether the last started game is still running (after a refresh).
bool game_running(Guarded<GameSlot>& slot);

// Refreshes the slot and takes its recorded end out of it. The log tail is
// empty for exit code 0 and when no log is recorded.
std::optional<GameExit> take_game_exit(Guarded<GameSlot>& slot);

}  // namespace tidewell
