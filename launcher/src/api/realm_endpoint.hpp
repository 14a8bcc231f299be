#pragma once
// A checked game-server address: the host and port a game client connects to.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tidewell {

struct RealmEndpoint {
  std::string host;  // trimmed; ASCII letters, digits, '-' and '.', not starting with '-' or '.'
  std::uint16_t port = 0;

  bool operator==(const RealmEndpoint&) const = default;
};

enum class RealmEndpointError { NoAddress, AddressTooLong, AddressCharacters, PortOutOfRange };

std::string_view message(RealmEndpointError error);

std::expected<RealmEndpoint, RealmEndpointError> realm_endpoint(std::string_view host, std::uint16_t port);

// {"host": ..., "port": ...}, in that order.
nlohmann::ordered_json realm_endpoint_to_json(const RealmEndpoint& endpoint);

}  // namespace tidewell
