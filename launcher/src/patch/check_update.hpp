#pragma once
// The check_update command: fetches the site's manifest for this platform,
// plans the update against the install folder, keeps the manifest for
// apply_update and answers the plan's summary. It changes nothing on disk.

#include <expected>

#include "commands/command_error.hpp"
#include "commands/launcher.hpp"
#include "patch/update_plan.hpp"

namespace tidewell {

// The channel of the game client's manifest.
inline constexpr std::string_view game_channel = "qvclient";

// Rejects with code "error" or "not_published", never with a detail. A
// failed check leaves the stored check of an earlier one in place.
std::expected<UpdatePlan, CommandError> check_update(Launcher& launcher);

}  // namespace tidewell
