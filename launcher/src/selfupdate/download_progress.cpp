/*
 * Builds the ordered JSON payload of a progress event: done first, then total.
 */
#include "selfupdate/download_progress.hpp"

namespace tidewell {

nlohmann::ordered_json to_json(const DownloadProgress& progress) {
  nlohmann::ordered_json json;
  json["done"] = progress.done;
  json["total"] = progress.total;
  return json;
}

}  // namespace tidewell
