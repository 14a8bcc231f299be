/*
 * Checks a host and port in a fixed order and returns the first error found, so an empty host
 * reports NoAddress before its port is looked at; a valid pair becomes a RealmEndpoint that holds
 * the trimmed host.
 */
#include "api/realm_endpoint.hpp"

#include <algorithm>

#include "platform/text.hpp"

namespace tidewell {
namespace {

constexpr std::size_t max_host_bytes = 253;

bool is_host_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

std::string_view message(RealmEndpointError error) {
  switch (error) {
    case RealmEndpointError::NoAddress: return "the realm has no address";
    case RealmEndpointError::AddressTooLong: return "the realm's address is too long";
    case RealmEndpointError::AddressCharacters: return "the realm's address contains characters a hostname cannot";
    case RealmEndpointError::PortOutOfRange: return "the realm's port is not between 1 and 65535";
  }
  // Reached only for a value outside the enum's named cases.
  return "the realm has no address";
}

std::expected<RealmEndpoint, RealmEndpointError> realm_endpoint(std::string_view host, std::uint16_t port) {
  const std::string_view trimmed = text::trim(host);
  if (trimmed.empty()) return std::unexpected(RealmEndpointError::NoAddress);
  // Measured after trimming: " a.example " counts 9 bytes.
  if (trimmed.size() > max_host_bytes) return std::unexpected(RealmEndpointError::AddressTooLong);
  // front() is safe here because an empty host has already returned; a host such as ".net" or "-a"
  // fails.
  if (!std::ranges::all_of(trimmed, is_host_character) || trimmed.front() == '-' || trimmed.front() == '.')
    return std::unexpected(RealmEndpointError::AddressCharacters);
  // 0 is the only 16-bit port value outside 1 to 65535.
  if (port == 0) return std::unexpected(RealmEndpointError::PortOutOfRange);
  return RealmEndpoint{std::string(trimmed), port};
}

nlohmann::ordered_json realm_endpoint_to_json(const RealmEndpoint& endpoint) {
  nlohmann::ordered_json json;
  json["host"] = endpoint.host;
  json["port"] = endpoint.port;
  return json;
}

}  // namespace tidewell
