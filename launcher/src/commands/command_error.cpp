/*
 * Writes a CommandError as an ordered JSON object, with code before message, adding detail only
 * when it is set.
 */
#include "commands/command_error.hpp"

namespace tidewell {

nlohmann::ordered_json command_error_to_json(const CommandError& error) {
  nlohmann::ordered_json json;
  json["code"] = error.code;
  json["message"] = error.message;
  if (error.detail) json["detail"] = *error.detail;
  return json;
}

}  // namespace tidewell
