/*
 * Writes a realm's host and port into config.ini of the install folder under the file lock,
 * turning each failure into its message.
 */
#include "config_ini/server_file.hpp"

#include "config_ini/config_file.hpp"
#include "config_ini/server_section.hpp"

namespace tidewell {

std::expected<void, std::string> store_server_in_config(const std::filesystem::path& install_root,
                                                        const RealmEndpoint& endpoint) {
  const auto file = config_ini::config_file_path(install_root);
  // The lock is held from the read to the replace, so a settings write on another thread cannot
  // slip between them and lose either change.
  const auto lock = config_ini::lock_config_file();

  const auto text = config_ini::read_config_file(file);
  if (!text) {
    if (text.error().missing) return {};
    return std::unexpected("could not read config.ini: " + text.error().text);
  }
  const auto updated = set_server_in_ini(*text, endpoint);
  if (!updated) return std::unexpected(config_ini::message(updated.error()));
  if (auto written = config_ini::replace_config_file(file, *updated); !written) {
    return std::unexpected("could not write config.ini: " + written.error().text());
  }
  return {};
}

}  // namespace tidewell
