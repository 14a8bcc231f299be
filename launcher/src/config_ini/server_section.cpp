/*
 * Reads and writes the SERVER section's IP and PORT through the config.ini text engine.
 */
#include "config_ini/server_section.hpp"

#include "config_ini/ini_number.hpp"
#include "platform/text.hpp"

namespace tidewell {

std::optional<RealmEndpoint> ini_server(std::string_view text) {
  const auto host = config_ini::ini_get(text, config_ini::ini_section_key("SERVER", "IP"));
  if (!host) return std::nullopt;
  const auto port_text = config_ini::ini_get(text, config_ini::ini_section_key("SERVER", "PORT"));
  if (!port_text) return std::nullopt;
  // A port that does not read, such as 70000, which overflows 16 bits, or "80a", makes the whole
  // endpoint none even when IP is present.
  const auto port = config_ini::read_unsigned<std::uint16_t>(*port_text);
  if (!port) return std::nullopt;
  return RealmEndpoint{std::string(text::trim(*host)), *port};
}

std::expected<std::string, config_ini::IniRefusal> set_server_in_ini(std::string_view text,
                                                                     const RealmEndpoint& endpoint) {
  // A host holding a line break or NUL makes ini_update refuse the whole update, reporting SERVER
  // IP.
  const config_ini::IniUpdates updates = {
      {config_ini::ini_section_key("SERVER", "IP"), endpoint.host},
      {config_ini::ini_section_key("SERVER", "PORT"), std::to_string(endpoint.port)},
  };
  return config_ini::ini_update(text, updates);
}

}  // namespace tidewell
