/*
 * Words the player sees for failed requests; the time-out check comes first, so a failure marked
 * both as timed out and as unconnected reads as a time-out.
 */
#include "api/http_texts.hpp"

namespace tidewell {

std::string api_error_message(const http::Failure& failure) {
  if (failure.timed_out) return "the server did not answer in time";
  if (failure.connect_failed) return "could not reach the server";
  return "request failed: " + failure.text();
}

std::string server_answered(long status) { return "the server answered " + std::to_string(status); }

std::string unreadable_response() {
  return "unreadable response: " + http::Failure{.kind = http::Failure::Kind::body}.text();
}

}  // namespace tidewell
