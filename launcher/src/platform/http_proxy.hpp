#pragma once
// Proxies taken from the standard environment variables HTTP_PROXY,
// HTTPS_PROXY, ALL_PROXY and NO_PROXY, each in upper or lower case (the
// lower-case one wins when both are set). Nothing else is consulted.

#include <optional>
#include <string>
#include <string_view>

namespace tidewell::http {

struct ProxySettings {
  std::optional<std::string> http;   // HTTP_PROXY / http_proxy
  std::optional<std::string> https;  // HTTPS_PROXY / https_proxy
  std::optional<std::string> all;    // ALL_PROXY / all_proxy: for either scheme when its own is unset
  std::optional<std::string> no_proxy;

  static ProxySettings from_environment();

  // The proxy for a request of that scheme; empty for a direct connection.
  std::string proxy_for(std::string_view scheme) const;
};

}  // namespace tidewell::http
