#pragma once
// Which folder the launcher treats as the game's install folder, chosen once
// at start-up.

#include <filesystem>
#include <optional>

#include "platform/env.hpp"

namespace tidewell {

// What the choice looks at; `default_install_dir` gathers the real values.
struct InstallDirSources {
  env::Variable install_variable;                       // TIDEWELL_LAUNCHER_INSTALL
  std::optional<std::filesystem::path> executable;      // the running launcher
  std::optional<std::filesystem::path> local_app_data;  // the user's application-data folder
};

// True when the folder holds qvclient.exe, Runeharbor.dat or Marrowfell.dat
// as anything but a folder (links are followed).
bool any_marker_exists(const std::filesystem::path& folder);

// The variable when set and not blank (kept exactly as set); else the
// launcher's own folder when it holds a marker file; else "Runeharbor Online"
// in the application-data folder; else ".". Never fails, creates nothing.
std::filesystem::path choose_install_dir(const InstallDirSources& sources);

std::filesystem::path default_install_dir();

}  // namespace tidewell
