#pragma once
// The self-updater's settings: where the update feed is, the key update
// packages must be signed with, and how the installer runs.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// Base64 of the minisign public-key file updates are verified against (a
// build setting).
inline constexpr std::string_view update_public_key = TIDEWELL_UPDATE_PUBKEY;

// The feed's path on the site.
inline constexpr std::string_view update_feed_path = "/api/launcher/latest";

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // the built-in feed address; replaced at run time by the configured site's
  std::string pubkey;
  std::string install_mode;  // "passive"

  bool operator==(const UpdaterSettings&) const = default;
};

// The settings for the built-in site origin ("https://host").
UpdaterSettings updater_settings(std::string_view site_origin);

// {"endpoints": [...], "pubkey": "...", "windows": {"installMode": "passive"}}
nlohmann::ordered_json updater_settings_to_json(const UpdaterSettings& settings);

}  // namespace tidewell
