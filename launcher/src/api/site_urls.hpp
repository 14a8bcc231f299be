#pragma once
// Every site address is a path resolved against the site's base address and
// then checked. A path beginning with "/" replaces the base's own path.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "api/site_config.hpp"

namespace tidewell {

using SiteUrl = std::expected<url::Url, UrlCheckError>;

SiteUrl join_site_url(const SiteConfig& site, std::string_view path);

SiteUrl patch_notes_api_url(const SiteConfig& site, std::uint32_t limit);  // /api/launcher/patch-notes?limit={}
SiteUrl news_api_url(const SiteConfig& site, std::uint32_t limit);         // /api/news?limit={}
SiteUrl manifest_api_url(const SiteConfig& site, std::string_view channel);  // /api/launcher/manifest?channel={}
SiteUrl article_url(const SiteConfig& site, std::string_view slug);        // /news/{sanitized slug}
SiteUrl patch_notes_page_url(const SiteConfig& site, std::string_view version);  // /patch-notes/{version}

// Keeps only ASCII letters, digits, '-' and '_'.
std::string sanitize_slug(std::string_view slug);

// Three non-empty groups of ASCII digits joined by '.', optionally followed
// by '-' and a non-empty suffix of ASCII letters, digits, '.' and '-'.
bool is_release_version(std::string_view version);

}  // namespace tidewell
