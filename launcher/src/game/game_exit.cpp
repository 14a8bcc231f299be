/*
 * Turns a collected game end into the page's JSON object, writing null when the exit code is
 * unknown.
 */
#include "game/game_exit.hpp"

namespace tidewell {

nlohmann::ordered_json game_exit_to_json(const GameExit& exit) {
  nlohmann::ordered_json json;
  json["code"] = exit.code ? nlohmann::ordered_json(*exit.code) : nlohmann::ordered_json(nullptr);
  json["logTail"] = exit.log_tail;
  return json;
}

}  // namespace tidewell
