/*
 * Derives what the page learns of a found update, leaving out its package address, signature and
 * settings, and serialises it.
 */
#include "selfupdate/launcher_update.hpp"

namespace tidewell {

LauncherUpdateInfo launcher_update_info(const LauncherUpdate& update) {
  return {update.version, update.current, update.notes};
}

nlohmann::ordered_json to_json(const LauncherUpdateInfo& info) {
  nlohmann::ordered_json json;
  json["version"] = info.version;
  json["current"] = info.current;
  json["notes"] = info.notes ? nlohmann::ordered_json(*info.notes) : nlohmann::ordered_json(nullptr);
  return json;
}

}  // namespace tidewell
