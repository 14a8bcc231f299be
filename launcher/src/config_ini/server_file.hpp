#pragma once
// Writing a chosen realm's address into config.ini's SERVER section.

#include <expected>
#include <filesystem>
#include <string>

#include "api/realm_endpoint.hpp"

namespace tidewell {

// Sets SERVER IP and PORT in config.ini of the install folder and writes the
// whole text back (also when nothing changed or there is no SERVER section).
// A missing config.ini is left missing. Fails with "could not read
// config.ini: {}", the engine's refusal or "could not write config.ini: {}".
std::expected<void, std::string> store_server_in_config(const std::filesystem::path& install_root,
                                                        const RealmEndpoint& endpoint);

}  // namespace tidewell
