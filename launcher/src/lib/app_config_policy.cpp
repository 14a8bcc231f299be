/*
 * Builds the page's content security policy around the site origin; the page admits no
 * inline-script hashes.
 */
#include "lib/app_config_policy.hpp"

namespace tidewell {

std::string content_security_policy(std::string_view site_origin) {
  std::string policy = "default-src 'self'; img-src 'self' ";
  policy += site_origin;
  policy +=
      " data:; script-src 'self'; style-src 'self'; font-src 'self'; connect-src 'self' ipc: http://ipc.localhost; "
      "object-src 'none'; base-uri 'none'; frame-src 'none'";
  return policy;
}

PolicyHashes page_policy_hashes() { return {{"/index.html", {}}}; }

}  // namespace tidewell
