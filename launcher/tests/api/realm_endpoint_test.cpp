/*
 * Table tests for realm_endpoint, which trims the host and then checks its presence, length and
 * characters before the port, plus the error texts and the JSON form.
 */
#include "api/realm_endpoint.hpp"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

// "" and "bad host" both come with port 0, yet they fail on the host, which shows the host is
// checked first.
TEST(RealmEndpoint, ChecksHostThenPort) {
  using E = RealmEndpointError;
  struct Case {
    std::string host;
    std::uint16_t port;
    std::expected<RealmEndpoint, E> expected;
  };
  // Trimming covers Unicode spaces such as U+3000 and U+00A0. Only a leading '-' or '.' is
  // refused, so "a..b-" passes, and all-digit hosts are accepted. 253 characters is the longest
  // host accepted and 254 fails.
  const Case cases[] = {
      {"play.example.com", 7000, RealmEndpoint{"play.example.com", 7000}},
      {"  10.0.0.5 \t", 1, RealmEndpoint{"10.0.0.5", 1}},
      {"\u3000host\u00A0", 65535, RealmEndpoint{"host", 65535}},
      {"a..b-", 1, RealmEndpoint{"a..b-", 1}},
      {"12345", 2, RealmEndpoint{"12345", 2}},
      {std::string(253, 'a'), 7000, RealmEndpoint{std::string(253, 'a'), 7000}},
      {std::string(254, 'a'), 7000, std::unexpected(E::AddressTooLong)},
      {"", 0, std::unexpected(E::NoAddress)},
      {"   ", 7000, std::unexpected(E::NoAddress)},
      {"bad_host", 7000, std::unexpected(E::AddressCharacters)},
      {"::1", 7000, std::unexpected(E::AddressCharacters)},
      {"höst", 7000, std::unexpected(E::AddressCharacters)},
      {"-host", 7000, std::unexpected(E::AddressCharacters)},
      {".host", 7000, std::unexpected(E::AddressCharacters)},
      {"bad host", 0, std::unexpected(E::AddressCharacters)},
      {"host", 0, std::unexpected(E::PortOutOfRange)},
  };
  for (const auto& c : cases) {
    // Labels each failure with its host, since the cases share one loop.
    SCOPED_TRACE(c.host);
    EXPECT_EQ(realm_endpoint(c.host, c.port), c.expected);
  }
}

TEST(RealmEndpoint, TextsAndJson) {
  EXPECT_EQ(message(RealmEndpointError::NoAddress), "the realm has no address");
  EXPECT_EQ(message(RealmEndpointError::AddressTooLong), "the realm's address is too long");
  EXPECT_EQ(message(RealmEndpointError::AddressCharacters), "the realm's address contains characters a hostname cannot");
  EXPECT_EQ(message(RealmEndpointError::PortOutOfRange), "the realm's port is not between 1 and 65535");
  // The JSON holds "host" before "port".
  EXPECT_EQ(realm_endpoint_to_json({"h", 7000}).dump(), R"({"host":"h","port":7000})");
}

}  // namespace
}  // namespace tidewell
