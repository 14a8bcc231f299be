#pragma once
// The self-updater's settings as the application configuration holds them:
// the built-in feed address, the key update packages must be signed with,
// and how the installer runs.

#include <nlohmann/json.hpp>
#include <string_view>

#include "selfupdate/updater_settings.hpp"

namespace tidewell {

// Base64 of the minisign public-key file updates are verified against (a
// build setting).
inline constexpr std::string_view update_public_key = TIDEWELL_UPDATE_PUBKEY;

// The feed's path on the site.
inline constexpr std::string_view update_feed_path = "/api/launcher/latest";

// The settings for a site origin ("https://host"); the feed address is
// replaced at run time by the configured site's.
UpdaterSettings updater_settings(std::string_view site_origin);

// The settings for the built-in site origin.
const UpdaterSettings& built_in_updater_settings();

// {"endpoints": [...], "pubkey": "...", "windows": {"installMode": "passive"}}
nlohmann::ordered_json updater_settings_to_json(const UpdaterSettings& settings);

}  // namespace tidewell
