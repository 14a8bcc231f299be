/*
 * Holds the scheme rule that site addresses pass, and the message texts for its failures. The text
 * overload parses first and then defers to the Url overload, so both give the same verdict for the
 * same address. A parse failure is the only source of NotAValidUrl here.
 */
#include "api/source.hpp"

namespace tidewell {
namespace {

bool is_loopback_name(std::string_view host) {
  return host == "localhost" || host == "127.0.0.1" || host == "[::1]" || host == "::1";
}

}  // namespace

std::string_view message(UrlCheckError error) {
  switch (error) {
    case UrlCheckError::NotAValidUrl: return "is not a valid URL";
    case UrlCheckError::NotHttps: return "is not HTTPS";
    case UrlCheckError::NotHttpOrHttps: return "does not use HTTP or HTTPS";
  }
  // Reached only for a value outside the three enumerators, which falls back to the invalid-URL
  // wording.
  return "is not a valid URL";
}

namespace source {

std::expected<url::Url, UrlCheckError> check(const url::Url& address, bool dev_mode) {
  if (address.scheme() == "https") return address;
  if (address.scheme() == "http") {
    if (dev_mode && is_loopback_name(address.host())) return address;
    return std::unexpected(UrlCheckError::NotHttps);
  }
  return std::unexpected(UrlCheckError::NotHttpOrHttps);
}

std::expected<url::Url, UrlCheckError> check(std::string_view address, bool dev_mode) {
  const auto parsed = url::parse(address);
  if (!parsed) return std::unexpected(UrlCheckError::NotAValidUrl);
  return check(*parsed, dev_mode);
}

}  // namespace source
}  // namespace tidewell
