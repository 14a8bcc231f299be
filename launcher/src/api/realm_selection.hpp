#pragma once
// The body of select_realm: the player's realm choice, checked against a
// fresh realm list from the site, remembered in the install state and
// written into config.ini. Failures are the page's rejection texts.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "api/site_config.hpp"
#include "api/site_records.hpp"
#include "platform/http_client.hpp"

namespace tidewell {

// The first realm of the list with that id, or none.
const Realm* find_realm(const std::vector<Realm>& realms, std::int64_t id);

std::expected<void, std::string> select_realm(const http::Client& client, const SiteConfig& site,
                                              const std::filesystem::path& install_root, std::int64_t id);

}  // namespace tidewell
