#pragma once
// The structured rejection of check_update, apply_update and play. The page
// chooses its wording by `code`.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tidewell {

struct CommandError {
  std::string code;  // "error", "updating", "close_game", "not_published", "not_installed", "already_running", "died_immediately"
  std::string message;
  std::optional<std::string> detail;  // the key is left out when absent

  static CommandError error(std::string message) { return {"error", std::move(message), std::nullopt}; }

  bool operator==(const CommandError&) const = default;
};

// {"code": ..., "message": ...[, "detail": ...]}
nlohmann::ordered_json command_error_to_json(const CommandError& error);

}  // namespace tidewell
