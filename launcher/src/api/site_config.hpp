#pragma once
// The site's base address and dev mode, read once from the environment.

#include <expected>

#include "api/source.hpp"
#include "platform/url.hpp"

namespace tidewell {

// The site used when TIDEWELL_LAUNCHER_SITE is absent or not valid UTF-8.
inline constexpr std::string_view default_site_address = TIDEWELL_DEFAULT_SITE;

struct SiteConfig {
  url::Url base_url;  // passed source::check
  bool dev_mode = false;
};

// TIDEWELL_LAUNCHER_DEV present (any value, even empty) turns dev mode on;
// TIDEWELL_LAUNCHER_SITE is taken exactly as set.
std::expected<SiteConfig, UrlCheckError> load_site_config();

}  // namespace tidewell
