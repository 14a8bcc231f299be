/*
 * Performs one GET and sorts the outcome into the body or a player-facing text, keeping a body
 * that broke off apart from a request that got no answer.
 */
#include "api/site_fetch.hpp"

#include "api/http_texts.hpp"

namespace tidewell {

std::expected<std::string, std::string> fetch_body(const http::Client& client, const url::Url& url) {
  auto response = client.get(url.text());
  if (!response) {
    if (response.error().kind == http::Failure::Kind::body) return std::unexpected(unreadable_response());
    return std::unexpected(api_error_message(response.error()));
  }
  const auto status = response->head.status;
  // Both bounds are inclusive: 200 and 299 pass, while 199 and 300 fail.
  if (status < 200 || status > 299) return std::unexpected(server_answered(status));
  return std::move(response->body);
}

}  // namespace tidewell
