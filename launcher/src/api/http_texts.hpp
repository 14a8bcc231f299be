#pragma once
// How a failed or unusable HTTP answer is worded for the player.

#include <string>

#include "platform/http_failure.hpp"

namespace tidewell {

// A request that produced no answer: "the server did not answer in time"
// (any time-out), "could not reach the server" (no connection), else
// "request failed: {the client's own text}".
std::string api_error_message(const http::Failure& failure);

// "the server answered {status}" for a status outside 200 to 299.
std::string server_answered(long status);

// "unreadable response: error decoding response body" for a body that could
// not be read whole or is not the expected JSON.
std::string unreadable_response();

}  // namespace tidewell
