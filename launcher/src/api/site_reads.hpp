#pragma once
// The bodies of fetch_news, fetch_patch_notes and fetch_realms, and the
// realm-list read that realm selection shares: one GET of the site's JSON
// web API, read whole, parsed strictly into a list of records. Failures are
// the page's rejection texts.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "api/site_config.hpp"
#include "api/site_records.hpp"
#include "platform/http_client.hpp"
#include "platform/url.hpp"

namespace tidewell {

template <class T>
using SiteList = std::expected<std::vector<T>, std::string>;

// How many stories and release notes are asked for: 0 means 1, and at most
// 20 stories and 10 release notes.
std::uint32_t news_count(std::uint32_t limit);
std::uint32_t patch_note_count(std::uint32_t limit);

// The realm list at a checked site URL.
SiteList<Realm> get_realm_list(const http::Client& client, const url::Url& url);

SiteList<NewsItem> fetch_news(const http::Client& client, const SiteConfig& site, std::uint32_t limit);
SiteList<PatchNote> fetch_patch_notes(const http::Client& client, const SiteConfig& site, std::uint32_t limit);
SiteList<Realm> fetch_realms(const http::Client& client, const SiteConfig& site);

}  // namespace tidewell
