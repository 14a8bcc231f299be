/*
 * Builds the SiteConfig from two environment variables: the dev flag, and the site address with
 * the built-in default as fallback. The address is run through source::check with that same dev
 * flag.
 */
#include "api/site_config.hpp"

#include <string>

#include "platform/env.hpp"

namespace tidewell {

std::expected<SiteConfig, UrlCheckError> load_site_config() {
  const bool dev_mode = env::read("TIDEWELL_LAUNCHER_DEV").present();
  const auto site = env::read("TIDEWELL_LAUNCHER_SITE");
  const std::string address = site.present() ? site.value : std::string(default_site_address);
  auto base_url = source::check(address, dev_mode);
  if (!base_url) return std::unexpected(base_url.error());
  return SiteConfig{std::move(*base_url), dev_mode};
}

}  // namespace tidewell
