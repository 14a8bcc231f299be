/*
 * Keeps the shared slot current by polling its process without waiting, and lets callers ask
 * whether the game runs or take its end once.
 */
#include "game/running_game.hpp"

#include <mutex>
#include <utility>

#include "game/log_tail.hpp"
#include "platform/process.hpp"

namespace tidewell {

void refresh_game_slot(GameSlot& slot) {
  if (!slot.process) return;
  const auto polled = process::poll_exit(*slot.process);
  // A successful poll that shows no exit means the game still runs; a failed poll records an
  // unknown end.
  if (polled && !*polled) return;
  slot.exit = polled ? GameExitStatus{**polled} : GameExitStatus{UnknownExitCode{}};
  slot.process.reset();
}

bool game_running(Guarded<GameSlot>& slot) {
  std::lock_guard lock(slot.mutex);
  refresh_game_slot(slot.value);
  return slot.value.process.has_value();
}

std::optional<GameExit> take_game_exit(Guarded<GameSlot>& slot) {
  std::lock_guard lock(slot.mutex);
  refresh_game_slot(slot.value);
  const auto exit = std::exchange(slot.value.exit, std::nullopt);
  if (!exit) return std::nullopt;

  GameExit report;
  if (const auto* code = std::get_if<std::int32_t>(&*exit)) report.code = *code;
  // An unknown code does not equal 0, so it still gets the log tail.
  if (report.code != 0 && slot.value.log_path) report.log_tail = read_log_tail(*slot.value.log_path);
  return report;
}

}  // namespace tidewell
