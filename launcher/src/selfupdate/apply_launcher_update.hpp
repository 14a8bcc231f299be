#pragma once
// apply_launcher_update: downloads the pending launcher update with a
// "launcher://progress" event per received piece, verifies its signature,
// starts its installer and ends the process.

#include <expected>
#include <string>

#include "commands/app_handle.hpp"
#include "commands/launcher.hpp"
#include "platform/events.hpp"
#include "selfupdate/launcher_update.hpp"
#include "selfupdate/updater_settings.hpp"

namespace tidewell {

// Download, verification against the update's public key, and the start of
// its installer. Nothing is written to disk before the signature verifies.
// The error is the self-updater's own text.
std::expected<void, std::string> install_launcher_update(const LauncherUpdate& update, bool dev_mode,
                                                         EventSink& events);

// On success the installer runs and the process ends with exit code 0, so
// the call does not return. Fails with "no launcher update has been checked
// for yet" or "the launcher update could not be installed: {}"; the pending
// update stays for another try.
std::expected<void, std::string> apply_launcher_update(AppHandle& app, Launcher& launcher,
                                                       const UpdaterSettings& settings);

}  // namespace tidewell
