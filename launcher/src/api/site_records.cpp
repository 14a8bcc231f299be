/*
 * Writes the site records back to JSON for the page. record_to_json walks the
 * json::Record<T>::fields tuple of each type, so keys come out in that tuple's order. An empty
 * optional is written as null rather than being left out. The list forms wrap each record in a
 * JSON array.
 */
#include "api/site_records.hpp"

namespace tidewell {
namespace {

using Json = nlohmann::ordered_json;

template <class T>
Json value_to_json(const T& value) {
  return Json(value);
}

template <class T>
Json value_to_json(const std::optional<T>& value) {
  // This overload is more specialized than the one above, so optional members take it, and an
  // empty tagline is written as null.
  return value ? Json(*value) : Json(nullptr);
}

// Every field of the record, in declaration order.
template <class T>
Json record_to_json(const T& record) {
  Json object = Json::object();
  std::apply(
      [&](const auto&... field) { ((object[std::string(field.key)] = value_to_json(record.*(field.member))), ...); },
      json::Record<T>::fields);
  return object;
}

template <class T>
Json list_to_json(const std::vector<T>& records) {
  Json array = Json::array();
  for (const auto& record : records) array.push_back(record_to_json(record));
  return array;
}

}  // namespace

Json realm_to_json(const Realm& realm) { return record_to_json(realm); }
Json news_item_to_json(const NewsItem& item) { return record_to_json(item); }
Json patch_note_to_json(const PatchNote& note) { return record_to_json(note); }

Json to_json(const std::vector<Realm>& realms) { return list_to_json(realms); }
Json to_json(const std::vector<NewsItem>& items) { return list_to_json(items); }
Json to_json(const std::vector<PatchNote>& notes) { return list_to_json(notes); }

}  // namespace tidewell
