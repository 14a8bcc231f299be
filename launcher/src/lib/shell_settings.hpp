#pragma once
// The window shell's settings taken from the application configuration.

#include "platform/shell_settings.hpp"

namespace tidewell {

// Stand-in until the full application configuration exists.
struct AppConfig {};
AppConfig build_app_config();

shell::ShellSettings shell_settings(const AppConfig& config);

}  // namespace tidewell
