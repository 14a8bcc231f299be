/*
 * Runs the play command: it refuses during an update, reads which client and realm the install
 * state names, launches that client, then starts a detached exit watcher that shares the slot.
 */
#include "game/play.hpp"

#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "patch/install_state.hpp"

namespace tidewell {
namespace {

void start_exit_watcher(AppHandle& app, std::shared_ptr<Guarded<GameSlot>> slot, std::chrono::milliseconds period) {
  try {
    // The watcher gets its own reference to the shared slot, so the slot outlives this call; the
    // app is passed by reference, so it must outlive the thread.
    std::thread(watch_game_exit, std::ref(app), std::move(slot), period).detach();
  } catch (const std::system_error&) {
    throw std::runtime_error("failed to spawn thread");
  }
}

}  // namespace

std::expected<void, CommandError> play(AppHandle& app, Launcher& launcher, const PlayTiming& timing) {
  if (launcher.update_in_progress.load()) {
    return std::unexpected(
        CommandError{"updating", "an update is being installed; wait for it to finish", std::nullopt});
  }
  const InstallState state = read_install_state(launcher.install_root);
  const std::string executable = state.client.value_or(std::string(default_game_executable));
  if (auto started =
          launch_game(*launcher.game_slot, launcher.install_root, executable, state.realm, timing.start_watch);
      !started) {
    return std::unexpected(launch_error_to_command_error(started.error()));
  }
  start_exit_watcher(app, launcher.game_slot, timing.exit_watch_period);
  return {};
}

}  // namespace tidewell
