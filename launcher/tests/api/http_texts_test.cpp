/*
 * Tests that api_error_message words failed requests by their cause (time-out, no connection,
 * unresolvable name, too many redirects), and checks the fixed texts for status and decoding
 * failures.
 */
#include "api/http_texts.hpp"

#include <gtest/gtest.h>

#include "platform/http_client.hpp"
#include "platform/root_certificates.hpp"
#include "support/fake_site.hpp"

namespace tidewell {
namespace {

using namespace std::chrono_literals;

// A client like the site-reading one, with time-outs short enough for tests.
http::Client quick_client(std::chrono::milliseconds total) {
  auto settings = http::api_client_settings(platform::embedded_roots_pem());
  // A short connect limit keeps the unreachable cases quick; the total limit comes from the caller
  // so the stall case can end within it.
  settings.timeouts = {.connect = 500ms, .total = total, .read = 0ms};
  return *http::Client::build(std::move(settings));
}

// A port on the loopback that nothing listens on.
std::uint16_t closed_port() {
  // The temporary FakeSite is destroyed at the end of this statement, so its port is free again
  // when returned.
  const auto port = test::FakeSite().port();
  return port;  // the site has closed its listener on destruction
}

TEST(HttpTexts, FailedRequestsAreWordedByCause) {
  test::FakeSite site;
  site.on("/stall", test::Answer{.stall = true});
  // Builds the chain /hop0 → /hop1 → … → /hop12, one 302 for each step.
  for (int hop = 0; hop <= 11; ++hop)
    site.on("/hop" + std::to_string(hop), test::Answer::redirect(302, "/hop" + std::to_string(hop + 1)));
  // Replaces the redirect registered for /hop11, so the chain ends with a 200 there.
  site.on("/hop11", test::Answer::ok("[]"));
  site.on("/loop", test::Answer::redirect(302, "/loop"));

  const auto client = quick_client(300ms);
  const auto words = [&](const std::string& url) {
    const auto answer = client.get(url);
    // A successful answer becomes "answered N", so both outcomes compare as plain strings.
    return answer ? std::string("answered ") + std::to_string(answer->head.status) : api_error_message(answer.error());
  };

  EXPECT_EQ(words(site.url("/stall")), "the server did not answer in time");
  EXPECT_EQ(words("http://127.0.0.1:" + std::to_string(closed_port()) + "/"), "could not reach the server");
  // The .invalid top-level name is reserved and never resolves.
  EXPECT_EQ(words("http://name.invalid/"), "could not reach the server");
  // /hop1 to /hop11 is ten redirects, and the request succeeds.
  EXPECT_EQ(words(site.url("/hop1")), "answered 200");  // ten redirects in a row are followed
  // From /hop0 an eleventh redirect would be needed, so the request fails, and the message carries
  // the URL of /hop10.
  EXPECT_EQ(words(site.url("/hop0")), "request failed: error following redirect for url (" + site.url("/hop10") + ")");
  EXPECT_EQ(words(site.url("/loop")), "request failed: error following redirect for url (" + site.url("/loop") + ")");
}

TEST(HttpTexts, AnswerTexts) {
  EXPECT_EQ(server_answered(404), "the server answered 404");
  EXPECT_EQ(server_answered(500), "the server answered 500");
  EXPECT_EQ(unreadable_response(), "unreadable response: error decoding response body");
}

}  // namespace
}  // namespace tidewell
