#pragma once
// The started game client, shared by play, apply_update's running check and
// the exit watcher.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>

namespace tidewell {

struct UnknownExitCode {
  bool operator==(const UnknownExitCode&) const = default;
};
using GameExitStatus = std::variant<UnknownExitCode, std::int32_t>;

struct GameSlot {
  std::optional<pid_t> process;                   // from a successful start until its end is seen
  std::optional<GameExitStatus> exit;             // the end of the last started game
  std::optional<std::filesystem::path> log_path;  // log of the last successful start
};

}  // namespace tidewell
