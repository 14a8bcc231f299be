#pragma once
// One GET of a site answer that is wanted whole, with every failure worded
// for the player.

#include <expected>
#include <string>

#include "platform/http_client.hpp"
#include "platform/url.hpp"

namespace tidewell {

// The body of a 2xx answer, or the failure text: `api_error_message` when no
// answer came, "the server answered {}" for another status, and
// "unreadable response: …" when the body broke off.
std::expected<std::string, std::string> fetch_body(const http::Client& client, const url::Url& url);

}  // namespace tidewell
