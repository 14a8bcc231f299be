/*
 * Declares the three record types of the site's web API. Each type is tied to the JSON reader
 * through a json::Record specialization, which gives every key's name, whether it is required or
 * optional, and the member it fills. The writers in site_records.cpp walk the same tuples, so a
 * descriptor added to a tuple also appears in the written JSON. The inline list readers return the
 * reader's full result for a whole body.
 */
#pragma once
// The records the site's web API lists: realms, news stories and release
// notes. Read strictly from the site's JSON (object or array form), written
// back for the page compactly with every key, absent values as null.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/json_read.hpp"

namespace tidewell {

struct Realm {
  // The value the page sends back to select_realm; find_realm compares it exactly.
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> tagline;
  std::string host;  // not checked here: realm selection checks it
  // Held as 16 bits, 0 to 65535; like host, it is passed unchecked here and handed to
  // realm_endpoint during realm selection.
  std::uint16_t port = 0;
  std::optional<std::string> status;
  // Named to match the JSON key, which record_to_json writes back unchanged.
  std::optional<std::int64_t> onlineCount;

  // The defaulted comparison checks every member, the optionals included.
  bool operator==(const Realm&) const = default;
};

struct NewsItem {
  std::int64_t id = 0;
  // Not filtered here; open_article runs whatever slug the page sends through sanitize_slug before
  // building the URL.
  std::string slug;
  std::string title;
  std::optional<std::string> excerpt;
  std::optional<std::string> category;
  std::optional<std::string> coverImage;
  std::optional<std::string> publishedAt;

  bool operator==(const NewsItem&) const = default;
};

struct PatchNote {
  // Not checked here; open_patch_notes checks the version text the page sends with
  // is_release_version.
  std::string version;
  std::string title;
  std::optional<std::string> headline;
  std::string body;
  std::optional<std::string> releasedAt;
  std::optional<std::string> url;

  bool operator==(const PatchNote&) const = default;
};

template <>
struct json::Record<Realm> {
  static constexpr std::string_view name = "struct Realm";
  // Tuple order is the key order record_to_json writes: id, name, tagline, host, port, status,
  // onlineCount.
  static constexpr auto fields = std::tuple{
      json::required("id", &Realm::id),
      json::required("name", &Realm::name),
      json::optional("tagline", &Realm::tagline),
      json::required("host", &Realm::host),
      json::required("port", &Realm::port),
      json::optional("status", &Realm::status),
      json::optional("onlineCount", &Realm::onlineCount),
  };
};

template <>
struct json::Record<NewsItem> {
  static constexpr std::string_view name = "struct NewsItem";
  static constexpr auto fields = std::tuple{
      json::required("id", &NewsItem::id),
      json::required("slug", &NewsItem::slug),
      json::required("title", &NewsItem::title),
      json::optional("excerpt", &NewsItem::excerpt),
      json::optional("category", &NewsItem::category),
      json::optional("coverImage", &NewsItem::coverImage),
      json::optional("publishedAt", &NewsItem::publishedAt),
  };
};

template <>
struct json::Record<PatchNote> {
  static constexpr std::string_view name = "struct PatchNote";
  // Only version, title and body are required; the other three may be absent, and are then written
  // back as null.
  static constexpr auto fields = std::tuple{
      json::required("version", &PatchNote::version),       json::required("title", &PatchNote::title),
      json::optional("headline", &PatchNote::headline),     json::required("body", &PatchNote::body),
      json::optional("releasedAt", &PatchNote::releasedAt), json::optional("url", &PatchNote::url),
  };
};

// A whole response body: exactly one JSON array of records.
inline json::ReadResult<std::vector<Realm>> realm_list_from_json(std::string_view body) {
  // Keeps the reader's error, unlike read_list, which replaces any parse error with one fixed
  // text.
  return json::read<std::vector<Realm>>(body);
}
inline json::ReadResult<std::vector<NewsItem>> news_list_from_json(std::string_view body) {
  return json::read<std::vector<NewsItem>>(body);
}
inline json::ReadResult<std::vector<PatchNote>> patch_note_list_from_json(std::string_view body) {
  return json::read<std::vector<PatchNote>>(body);
}

nlohmann::ordered_json realm_to_json(const Realm& realm);
nlohmann::ordered_json news_item_to_json(const NewsItem& item);
nlohmann::ordered_json patch_note_to_json(const PatchNote& note);

// A JSON array of the records, in list order.
nlohmann::ordered_json to_json(const std::vector<Realm>& realms);
nlohmann::ordered_json to_json(const std::vector<NewsItem>& items);
nlohmann::ordered_json to_json(const std::vector<PatchNote>& notes);

}  // namespace tidewell
