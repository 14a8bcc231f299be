#pragma once
// The collected end of a started game, sent to the page as "game://exited".

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tidewell {

struct GameExit {
  std::optional<std::int32_t> code;  // none when the end was seen but its status could not be read
  std::string log_tail;              // empty for exit code 0

  bool operator==(const GameExit&) const = default;
};

// {"code": ... or null, "logTail": ...}, in that order.
nlohmann::ordered_json game_exit_to_json(const GameExit& exit);

}  // namespace tidewell
