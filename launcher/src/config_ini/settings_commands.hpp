#pragma once
// The bodies of read_settings and write_settings: the game's settings in
// config.ini of the install folder. Failures are the page's rejection texts.

#include <expected>
#include <filesystem>
#include <string>

#include "config_ini/game_settings.hpp"

namespace tidewell {

// The settings in config.ini; all defaults when the file (or the install
// folder) does not exist. "could not read config.ini: {}" otherwise.
std::expected<GameSettings, std::string> read_settings(const std::filesystem::path& install_root);

// Writes the settings into config.ini, keeping every other line; creates the
// install folder and the file (from the default text) when missing. Fails
// with "could not read config.ini: {}", "could not write config.ini: {}" or
// the engine's refusal, leaving the file as it was.
std::expected<void, std::string> write_settings(const std::filesystem::path& install_root,
                                                const GameSettings& settings);

}  // namespace tidewell
