#pragma once
// Starting the game client: the path checks, its log, its command line, and
// the short watch for a client that closes straight away.

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "api/realm_endpoint.hpp"
#include "commands/launcher.hpp"
#include "game/game_slot.hpp"
#include "game/launch_error.hpp"

namespace tidewell {

inline constexpr std::string_view default_game_executable = "qvclient.exe";

// How long a fresh start is watched for an exit, and how often it is polled.
struct StartWatch {
  std::chrono::milliseconds length{1200};
  std::chrono::milliseconds poll_interval{80};
};

// Starts `executable` (install-relative, through the install-path gate) with
// "--client <install folder>" and, when a realm is given, "--server
// <host>:<port>", its output in "Log/qvclient.log" of the install folder, and
// records it in the slot. Holds the slot's mutex throughout, the start watch
// included.
std::expected<void, LaunchError> launch_game(Guarded<GameSlot>& slot, const std::filesystem::path& install_root,
                                             std::string_view executable, const std::optional<RealmEndpoint>& realm,
                                             const StartWatch& watch = {});

}  // namespace tidewell
