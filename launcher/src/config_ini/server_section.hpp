#pragma once
// The game server named in config.ini's SERVER section (IP and PORT).

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "api/realm_endpoint.hpp"
#include "config_ini/config_ini.hpp"

namespace tidewell {

// SERVER/IP trimmed, taken as it is (not checked), and SERVER/PORT as an
// unsigned 16-bit decimal ("+" allowed, 0 accepted); none when either is
// missing or the port does not read.
std::optional<RealmEndpoint> ini_server(std::string_view text);

// The text with SERVER/IP and SERVER/PORT set to the endpoint.
std::expected<std::string, config_ini::IniRefusal> set_server_in_ini(std::string_view text,
                                                                     const RealmEndpoint& endpoint);

}  // namespace tidewell
