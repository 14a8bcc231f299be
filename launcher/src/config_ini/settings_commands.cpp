/*
 * Backs the settings commands: an unlocked read of config.ini into GameSettings, and a locked
 * read-modify-write of the five SYSTEM keys.
 */
#include "config_ini/settings_commands.hpp"

#include "config_ini/config_file.hpp"

namespace tidewell {

std::expected<GameSettings, std::string> read_settings(const std::filesystem::path& install_root) {
  auto text = config_ini::read_config_file(config_ini::config_file_path(install_root));
  if (!text) {
    // With no config.ini yet, the defaults are returned instead of an error.
    if (text.error().missing) return GameSettings{};
    return std::unexpected("could not read config.ini: " + text.error().text);
  }
  return settings_from_ini(*text);
}

std::expected<void, std::string> write_settings(const std::filesystem::path& install_root,
                                                const GameSettings& settings) {
  const auto file = config_ini::config_file_path(install_root);
  const auto lock = config_ini::lock_config_file();

  auto text = config_ini::read_config_file(file);
  if (!text) {
    if (!text.error().missing) return std::unexpected("could not read config.ini: " + text.error().text);
    // A missing file starts from the default text, so the first save writes a full SYSTEM section
    // including Locals.
    text = std::string(default_config_text);
  }
  const auto updated = apply_settings_to_ini(*text, settings);
  if (!updated) return std::unexpected(config_ini::message(updated.error()));

  std::error_code folder_error;
  // The save creates the install folder because replace_config_file needs it to exist;
  // create_directories reports no error when the folder is already there.
  std::filesystem::create_directories(install_root, folder_error);
  if (folder_error) {
    return std::unexpected("could not write config.ini: " + IoError::from_errno(folder_error.value()).text());
  }
  if (auto written = config_ini::replace_config_file(file, *updated); !written) {
    return std::unexpected("could not write config.ini: " + written.error().text());
  }
  return {};
}

}  // namespace tidewell
