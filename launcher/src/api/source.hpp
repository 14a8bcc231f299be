#pragma once
// The one check every site and download address passes before use.

#include <expected>
#include <string_view>

#include "platform/url.hpp"

namespace tidewell {

enum class UrlCheckError { NotAValidUrl, NotHttps, NotHttpOrHttps };

// "is not a valid URL", "is not HTTPS", "does not use HTTP or HTTPS": a
// predicate that follows a subject ("the configured site URL {}").
std::string_view message(UrlCheckError error);

namespace source {

// https always passes; plain http only in dev mode and only for localhost,
// 127.0.0.1 or the IPv6 loopback; anything else fails.
std::expected<url::Url, UrlCheckError> check(std::string_view address, bool dev_mode);
std::expected<url::Url, UrlCheckError> check(const url::Url& address, bool dev_mode);

}  // namespace source
}  // namespace tidewell
