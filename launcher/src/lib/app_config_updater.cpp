#include "lib/app_config_updater.hpp"

#include <string>

#include "api/site_config.hpp"
#include "platform/url.hpp"

namespace tidewell {

UpdaterSettings updater_settings(std::string_view site_origin) {
  return {
      {std::string(site_origin) + std::string(update_feed_path)}, std::string(update_public_key), InstallMode::Passive};
}

const UpdaterSettings& built_in_updater_settings() {
  // Without an origin in the built-in address the configuration cannot be
  // built, and start-up ends before any command runs.
  static const UpdaterSettings settings = [] {
    const auto site = url::parse(default_site_address);
    return updater_settings(site ? site->origin() : std::string());
  }();
  return settings;
}

nlohmann::ordered_json updater_settings_to_json(const UpdaterSettings& settings) {
  return {{"endpoints", settings.endpoints},
          {"pubkey", settings.pubkey},
          {"windows", {{"installMode", install_mode_text(settings.install_mode)}}}};
}

}  // namespace tidewell
