/*
 * Reads lists of records from the site's JSON API. A URL is built and checked, fetched whole by
 * fetch_body, then parsed strictly as an array of the record type. read_site_url turns a URL-check
 * failure into its message text, and read_list turns any parse failure into the single
 * unreadable-response text.
 */
#include "api/site_reads.hpp"

#include <algorithm>

#include "api/http_texts.hpp"
#include "api/site_fetch.hpp"
#include "api/site_urls.hpp"
#include "platform/json_read.hpp"

namespace tidewell {
namespace {

// GET, status 200 to 299, the whole body, then the list. Every failure after
// the status check reads the same: the body is unreadable.
template <class T>
SiteList<T> read_list(const http::Client& client, const url::Url& url) {
  const auto body = fetch_body(client, url);
  if (!body) return std::unexpected(body.error());
  auto list = json::read<std::vector<T>>(*body);
  // The parser's own message is dropped, so a missing required key and malformed JSON produce the
  // same text.
  if (!list) return std::unexpected(unreadable_response());
  return std::move(*list);
}

template <class T>
SiteList<T> read_site_url(const http::Client& client, const SiteUrl& url) {
  if (!url) return std::unexpected(std::string(message(url.error())));
  return read_list<T>(client, *url);
}

}  // namespace

// std::clamp bounds the request: 0 becomes 1, 50 becomes 20 and 7 stays 7.
std::uint32_t news_count(std::uint32_t limit) { return std::clamp<std::uint32_t>(limit, 1, 20); }
// Same clamp with an upper bound of 10: 0 becomes 1 and 25 becomes 10.
std::uint32_t patch_note_count(std::uint32_t limit) { return std::clamp<std::uint32_t>(limit, 1, 10); }

// Unlike fetch_realms, this starts from a URL that is already checked; select_realm builds and
// checks that URL itself and reports a URL failure in its own way.
SiteList<Realm> get_realm_list(const http::Client& client, const url::Url& url) {
  return read_list<Realm>(client, url);
}

SiteList<NewsItem> fetch_news(const http::Client& client, const SiteConfig& site, std::uint32_t limit) {
  return read_site_url<NewsItem>(client, news_api_url(site, news_count(limit)));
}

SiteList<PatchNote> fetch_patch_notes(const http::Client& client, const SiteConfig& site, std::uint32_t limit) {
  return read_site_url<PatchNote>(client, patch_notes_api_url(site, patch_note_count(limit)));
}

SiteList<Realm> fetch_realms(const http::Client& client, const SiteConfig& site) {
  // This is the same path select_realm joins, so the page's realm list and the list an id is
  // checked against come from one endpoint.
  return read_site_url<Realm>(client, join_site_url(site, "/api/realms"));
}

}  // namespace tidewell
