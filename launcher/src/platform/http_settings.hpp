#pragma once
// How an HTTP client is set up: its user agent, time-outs, trusted roots and
// which redirect hops it may follow; and the launcher's two configurations.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/url.hpp"

namespace tidewell::http {

// Zero means no time-out.
struct Timeouts {
  std::chrono::milliseconds connect{0};  // establishing the connection, TLS handshake included
  std::chrono::milliseconds total{0};    // from the start of the request until its body has been read
  std::chrono::milliseconds read{0};     // longest wait for the head and for each further piece of the answer
};

struct ClientSettings {
  std::string user_agent;
  Timeouts timeouts;
  std::string roots_pem;  // the only certificates trusted as roots for servers
  // Every redirect hop must pass; a refused hop fails the request as a
  // redirect failure. When empty, a hop from https to http is refused. A hop
  // to a scheme other than http or https is always refused.
  std::function<bool(const url::Url&)> accept_redirect;
  int max_redirects = 10;
};

// "tidewell-launcher/{version}".
std::string launcher_user_agent();

// The client for the site's web API: 5 s to connect, 10 s in all.
ClientSettings api_client_settings(std::string_view roots_pem);

// The client for the manifest and file downloads: 10 s to connect, then at
// most 30 s without receiving anything.
ClientSettings download_client_settings(std::string_view roots_pem);

}  // namespace tidewell::http
