#pragma once
// The window shell's settings taken from the application configuration.

#include <filesystem>

#include "platform/shell_settings.hpp"

namespace tidewell {

// Stand-in until the embedded application configuration exists: serves the
// page straight from its source folder.
struct AppConfig {
  std::filesystem::path page_folder;
};
AppConfig build_app_config();

shell::ShellSettings shell_settings(const AppConfig& config);

}  // namespace tidewell
