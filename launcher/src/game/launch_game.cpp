/*
 * Starts the game client under the slot's lock. It refreshes the slot, refuses a running game,
 * passes the executable through the install-path gate, spawns it with its output in a fresh log,
 * then polls it briefly. Only a start that survives the watch is recorded; an early exit reports
 * its code and log tail and leaves the slot untouched.
 */
#include "game/launch_game.hpp"

#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "game/log_tail.hpp"
#include "game/running_game.hpp"
#include "game/safe_path.hpp"
#include "platform/process.hpp"
#include "platform/process_fd.hpp"

namespace tidewell {
namespace {

// The path made absolute against the current folder with "." and ".."
// folded by text alone; kept as it is when that fails (also when empty).
std::filesystem::path full_path(const std::filesystem::path& path) {
  if (path.empty()) return path;
  std::error_code error;
  const auto absolute = std::filesystem::absolute(path, error);
  if (error) return path;
  auto normal = absolute.lexically_normal();
  // lexically_normal keeps a trailing separator, so "/games/tw/" stays "/games/tw/" with no file
  // name; taking the parent gives "/games/tw", while a bare root such as "/" is left as it is.
  if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();
  return normal;
}

bool names_regular_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

std::vector<std::string> game_arguments(const std::filesystem::path& install_folder,
                                        const std::optional<RealmEndpoint>& realm) {
  // For example, install folder /opt/tw with realm host eu.example and port 7000 gives --client
  // /opt/tw --server eu.example:7000.
  std::vector<std::string> arguments{"--client", install_folder.string()};
  if (realm) {
    arguments.emplace_back("--server");
    arguments.push_back(realm->host + ":" + std::to_string(realm->port));
  }
  return arguments;
}

LaunchError spawn_error(IoError error) { return {LaunchError::Spawn{error}}; }

// Creates the log folder and starts the game with its output in the log
// file; the launcher's own descriptors of the log are closed on return.
std::expected<pid_t, LaunchError> start_with_log(const std::filesystem::path& install_folder,
                                                 const std::filesystem::path& program,
                                                 const std::filesystem::path& log_file,
                                                 const std::optional<RealmEndpoint>& realm) {
  std::error_code created;
  std::filesystem::create_directories(log_file.parent_path(), created);
  // A log folder that already exists is not an error; only a real failure to create it stops the
  // start.
  if (created) return std::unexpected(spawn_error(IoError::from_errno(created.value())));

  auto output = process::open_truncated(log_file);
  if (!output) return std::unexpected(spawn_error(output.error()));
  // A second descriptor of the same truncated log, so the child's output and its errors both go
  // into the one file.
  auto errors = process::duplicate(*output);
  if (!errors) return std::unexpected(spawn_error(errors.error()));

  const process::SpawnSpec spec{
      .program = program,
      .arguments = game_arguments(install_folder, realm),
      .working_directory = install_folder,
      .output_fd = output->get(),
      .error_fd = errors->get(),
  };
  auto child = process::spawn(spec);
  if (!child) return std::unexpected(spawn_error(child.error()));
  return *child;
}

}  // namespace

std::expected<void, LaunchError> launch_game(Guarded<GameSlot>& slot, const std::filesystem::path& install_root,
                                             std::string_view executable, const std::optional<RealmEndpoint>& realm,
                                             const StartWatch& watch) {
  std::lock_guard lock(slot.mutex);
  GameSlot& game = slot.value;
  refresh_game_slot(game);
  if (game.process) return std::unexpected(LaunchError{LaunchError::AlreadyRunning{}});

  const auto not_installed = [&] {
    return std::unexpected(LaunchError{LaunchError::NotInstalled{std::string(executable)}});
  };
  const auto resolved = resolve_install_path(install_root, executable);
  // A refused path and a path that is not a regular file both report NotInstalled, with the
  // executable text exactly as given.
  if (!resolved || !names_regular_file(*resolved)) return not_installed();

  // Made absolute so that the child, which runs in the install folder, receives paths that do not
  // depend on the launcher's current folder.
  const auto install_folder = full_path(install_root);
  const auto program = full_path(*resolved);
  const auto log_file = install_folder / "Log" / "qvclient.log";

  const auto child = start_with_log(install_folder, program, log_file, realm);
  if (!child) return std::unexpected(child.error());

  const auto started = std::chrono::steady_clock::now();
  // Polls until the watch length has passed; with the defaults that is about 15 polls, 80 ms
  // apart, across 1200 ms.
  while (std::chrono::steady_clock::now() - started < watch.length) {
    const auto polled = process::poll_exit(*child);
    if (!polled) break;  // cannot tell: counts as running
    if (*polled) return std::unexpected(LaunchError{LaunchError::DiedImmediately{**polled, read_log_tail(log_file)}});
    std::this_thread::sleep_for(watch.poll_interval);
  }

  // Recording the new process clears any earlier end, so the exit watcher reports only this game's
  // end.
  game.process = *child;
  game.exit.reset();
  game.log_path = log_file;
  return {};
}

}  // namespace tidewell
