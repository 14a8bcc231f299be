#include "lib/app_config_updater.hpp"

namespace tidewell {

UpdaterSettings updater_settings(std::string_view site_origin) {
  return {{std::string(site_origin) + std::string(update_feed_path)}, std::string(update_public_key), "passive"};
}

nlohmann::ordered_json updater_settings_to_json(const UpdaterSettings& settings) {
  return {{"endpoints", settings.endpoints},
          {"pubkey", settings.pubkey},
          {"windows", {{"installMode", settings.install_mode}}}};
}

}  // namespace tidewell
