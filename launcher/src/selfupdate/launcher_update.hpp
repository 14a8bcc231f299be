#pragma once
// A newer launcher build found in the update feed, kept between the check
// and the player's request to install it, and what the page learns of it.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/url.hpp"
#include "selfupdate/updater_settings.hpp"

namespace tidewell {

struct LauncherUpdate {
  std::string version;  // the offered version, as a semantic version prints
  std::string current;  // the running version
  std::optional<std::string> notes;
  url::Url package_url;
  std::string signature;     // minisign signature file, Base64 text
  UpdaterSettings settings;  // the settings the update was found with
};

// The answer of check_launcher_update.
struct LauncherUpdateInfo {
  std::string version;
  std::string current;
  std::optional<std::string> notes;

  bool operator==(const LauncherUpdateInfo&) const = default;
};

LauncherUpdateInfo launcher_update_info(const LauncherUpdate& update);

// {"version": ..., "current": ..., "notes": text or null}, in that order.
nlohmann::ordered_json to_json(const LauncherUpdateInfo& info);

}  // namespace tidewell
