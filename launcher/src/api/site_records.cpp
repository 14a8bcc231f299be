#include "api/site_records.hpp"

namespace tidewell {
namespace {

using Json = nlohmann::ordered_json;

template <class T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

template <class T>
Json list_to_json(const std::vector<T>& records, Json (*write)(const T&)) {
  Json array = Json::array();
  for (const auto& record : records) array.push_back(write(record));
  return array;
}

}  // namespace

Json realm_to_json(const Realm& realm) {
  Json object = Json::object();
  object["id"] = realm.id;
  object["name"] = realm.name;
  object["tagline"] = or_null(realm.tagline);
  object["host"] = realm.host;
  object["port"] = realm.port;
  object["status"] = or_null(realm.status);
  object["onlineCount"] = or_null(realm.onlineCount);
  return object;
}

Json news_item_to_json(const NewsItem& item) {
  Json object = Json::object();
  object["id"] = item.id;
  object["slug"] = item.slug;
  object["title"] = item.title;
  object["excerpt"] = or_null(item.excerpt);
  object["category"] = or_null(item.category);
  object["coverImage"] = or_null(item.coverImage);
  object["publishedAt"] = or_null(item.publishedAt);
  return object;
}

Json patch_note_to_json(const PatchNote& note) {
  Json object = Json::object();
  object["version"] = note.version;
  object["title"] = note.title;
  object["headline"] = or_null(note.headline);
  object["body"] = note.body;
  object["releasedAt"] = or_null(note.releasedAt);
  object["url"] = or_null(note.url);
  return object;
}

Json to_json(const std::vector<Realm>& realms) { return list_to_json(realms, &realm_to_json); }
Json to_json(const std::vector<NewsItem>& items) { return list_to_json(items, &news_item_to_json); }
Json to_json(const std::vector<PatchNote>& notes) { return list_to_json(notes, &patch_note_to_json); }

}  // namespace tidewell
