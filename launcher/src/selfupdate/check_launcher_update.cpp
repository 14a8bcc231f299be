/*
 * Asks the site's latest-launcher endpoint whether a newer release is offered and, if so, records
 * it as the pending launcher update. A URL that cannot be built, an updater or running version
 * that fails, a failed check or no offer each returns nothing and leaves any earlier pending
 * update unchanged.
 */
#include "selfupdate/check_launcher_update.hpp"

#include <mutex>
#include <utility>

#include "api/site_urls.hpp"
#include "selfupdate/updater.hpp"

namespace tidewell {

std::optional<LauncherUpdateInfo> check_launcher_update(AppHandle&, Launcher& launcher,
                                                        const UpdaterSettings& settings) {
  auto endpoint = join_site_url(launcher.site_config, "/api/launcher/latest");
  if (!endpoint) return std::nullopt;
  const auto updater = Updater::build(launcher.site_config.dev_mode);
  if (!updater) return std::nullopt;
  const auto running = parse_semantic_version(running_launcher_version);
  if (!running) return std::nullopt;

  auto offered = updater->check(*endpoint, *running);
  // A failed check and a check that offers nothing both return nothing here.
  if (!offered || !*offered) return std::nullopt;
  OfferedRelease& release = **offered;

  // The settings are copied with their endpoints narrowed to the single endpoint asked, so the
  // pending update records where it was found.
  UpdaterSettings found_with = settings;
  found_with.endpoints = {endpoint->text()};
  LauncherUpdate update{to_string(release.release.version),   running_launcher_version,
                        std::move(release.release.notes),     std::move(release.package.url),
                        std::move(release.package.signature), std::move(found_with)};
  // The info is taken before the update is moved into the shared slot.
  LauncherUpdateInfo info = launcher_update_info(update);
  {
    const std::lock_guard lock(launcher.pending_launcher_update.mutex);
    launcher.pending_launcher_update.value = std::move(update);
  }
  return info;
}

}  // namespace tidewell
