/*
 * Installs a pending launcher update. install_launcher_update builds an updater, downloads the
 * package while sending progress events, verifies its minisign signature, takes the installer from
 * the package and starts it, returning the first error met. apply_launcher_update copies the
 * pending update out under its mutex, runs that sequence without the lock held and, on success,
 * exits the process.
 */
#include "selfupdate/apply_launcher_update.hpp"

#include <mutex>
#include <optional>
#include <utility>

#include "selfupdate/download_progress.hpp"
#include "selfupdate/installer_package.hpp"
#include "selfupdate/installer_start.hpp"
#include "selfupdate/minisign.hpp"
#include "selfupdate/updater.hpp"

namespace tidewell {

std::expected<void, std::string> install_launcher_update(const LauncherUpdate& update, bool dev_mode,
                                                         EventSink& events) {
  const auto updater = Updater::build(dev_mode);
  if (!updater) return std::unexpected(updater.error());

  DownloadProgress progress;
  // Each piece adds to the running byte count; total is the announced size, or 0 when none was
  // announced, and the whole progress is sent as JSON once per piece.
  const OnPiece on_piece = [&](std::uint64_t piece_size, std::optional<std::uint64_t> announced) {
    progress.done += piece_size;
    progress.total = announced.value_or(0);
    events.emit(launcher_progress_event, to_json(progress).dump());
  };
  auto package = updater->download(update.package_url, on_piece);
  if (!package) return std::unexpected(std::move(package.error()));

  // The signature is checked before the package becomes an installer, so a package whose signature
  // does not match never reaches installer_from_package.
  if (auto verified = minisign::verify(update.settings.pubkey, update.signature, *package); !verified)
    return std::unexpected(std::move(verified.error()));

  auto installer = installer_from_package(std::move(*package));
  if (!installer) return std::unexpected(std::move(installer.error()));
  return start_installer(*installer, update.settings.install_mode);
}

std::expected<void, std::string> apply_launcher_update(AppHandle& app, Launcher& launcher, const UpdaterSettings&) {
  // The pending update carries the updater settings it was found with.
  std::optional<LauncherUpdate> update;
  {
    // The update is copied rather than moved out, so it stays pending when installation fails and
    // the lock is not held during the download.
    const std::lock_guard lock(launcher.pending_launcher_update.mutex);
    update = launcher.pending_launcher_update.value;
  }
  if (!update) return std::unexpected("no launcher update has been checked for yet");

  if (auto installed = install_launcher_update(*update, launcher.site_config.dev_mode, app.events()); !installed)
    return std::unexpected("the launcher update could not be installed: " + installed.error());
  app.exit(0);
  std::unreachable();  // exit ends the process
}

}  // namespace tidewell
