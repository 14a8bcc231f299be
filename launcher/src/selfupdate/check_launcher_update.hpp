#pragma once
// check_launcher_update: asks the site's update feed whether a newer
// launcher is published. Never fails: any problem means nothing is offered.

#include <optional>

#include "commands/app_handle.hpp"
#include "commands/launcher.hpp"
#include "selfupdate/launcher_update.hpp"
#include "selfupdate/updater_settings.hpp"

namespace tidewell {

// The running launcher's version.
inline constexpr const char* running_launcher_version = TIDEWELL_VERSION;

// Offers the feed's release when it is newer than this launcher and has a
// package for this platform; it then replaces the pending update. Nothing
// offered, or any failure: none, and the pending update stays as it was.
std::optional<LauncherUpdateInfo> check_launcher_update(AppHandle& app, Launcher& launcher,
                                                        const UpdaterSettings& settings);

}  // namespace tidewell
