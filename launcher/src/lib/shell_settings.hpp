#pragma once
// The window shell's settings taken from the application configuration.

#include "lib/app_config.hpp"
#include "platform/shell_settings.hpp"

namespace tidewell {

// The settings of the configuration's one window; `config` must outlive
// the shell (its icon and grants are read in place).
shell::ShellSettings shell_settings(const AppConfig& config);

}  // namespace tidewell
