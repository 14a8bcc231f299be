#pragma once
// Strict JSON reading straight into typed records.
//
// Every record the launcher reads from outside (site answers, the manifest,
// the install-state file, the page's arguments) follows the same rules:
//   - the text holds exactly one JSON value with only JSON white space
//     around it, and no byte-order mark;
//   - a record comes as an object, or as an array of its fields in
//     declaration order (trailing optional or defaulted fields may be left
//     off; a required field may not);
//   - object keys match exactly; unknown keys are skipped (their values must
//     still be well-formed); a known key given twice fails;
//   - null is accepted only for optional fields, not for defaulted ones;
//   - integers are accepted only as integers written without fraction or
//     exponent (5.0, 1e3 and -0 are refused) and must fit the target type.
//
// A record type opts in by specialising `Record`:
//
//   template <> struct json::Record<NewsItem> {
//     static constexpr std::string_view name = "struct NewsItem";
//     static constexpr auto fields = std::tuple{
//         json::required("id", &NewsItem::id),
//         json::optional("excerpt", &NewsItem::excerpt),   // std::optional<T> member
//         json::defaulted("platforms", &ManifestFile::platforms),
//     };
//   };
//
// Values are read with nlohmann-json's SAX parser straight into the target,
// so no document tree is built. Error messages name what was found and what
// was expected, e.g. "invalid type: string \"7\", expected u16",
// "missing field `host`", "invalid length 2, expected struct Realm with 7
// elements".

#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tidewell::json {

struct ReadError {
  std::string message;
};

template <class T>
using ReadResult = std::expected<T, ReadError>;

// ---------------------------------------------------------------------------
// Declaring records

enum class Presence { required, optional, defaulted };

template <class T, class M>
struct Field {
  std::string_view key;
  M T::*member;
  Presence presence;
};

template <class T, class M>
constexpr Field<T, M> required(std::string_view key, M T::*member) {
  return {key, member, Presence::required};
}

// The member must be a std::optional: null and a missing key both give none.
template <class T, class M>
constexpr Field<T, M> optional(std::string_view key, M T::*member) {
  return {key, member, Presence::optional};
}

// A missing key keeps the member's default; null is refused.
template <class T, class M>
constexpr Field<T, M> defaulted(std::string_view key, M T::*member) {
  return {key, member, Presence::defaulted};
}

template <class T>
struct Record;  // specialise with `name` and `fields`

template <class T>
concept IsRecord = requires {
  { Record<T>::name } -> std::convertible_to<std::string_view>;
  Record<T>::fields;
};

// Keys of an object read into a map: a key given twice keeps its later value.
template <class V>
using LastWinsMap = std::map<std::string, V>;

// ---------------------------------------------------------------------------
// Reading

template <class T>
ReadResult<void> read_into(std::string_view text, T& target);

template <class T>
ReadResult<T> read(std::string_view text) {
  T value{};
  if (auto done = read_into(text, value); !done) return std::unexpected(std::move(done.error()));
  return value;
}

// ---------------------------------------------------------------------------
// Machinery. Everything below is the reader's inner working.

namespace detail {

// One SAX event, as a value handed to whatever reads the current position.
struct Event {
  enum class Kind { null, boolean, integer, floating, string, start_object, start_array };
  Kind kind;
  bool boolean = false;
  bool negative = false;       // integer: the value is -magnitude
  std::uint64_t magnitude = 0; // integer
  double floating = 0;
  std::string* string = nullptr;

  std::string describe() const;  // "integer `5`", "string \"x\"", "map", ...
};

class Context;

// An open object or array being read.
class Container {
 public:
  virtual ~Container() = default;
  virtual bool key(Context& context, std::string& key);  // objects only
  virtual bool value(Context& context, Event& event) = 0;
  virtual bool end(Context& context) = 0;
};

class Context {
 public:
  bool fail(std::string message);
  bool invalid_type(const Event& event, std::string_view expected);
  bool invalid_value(const Event& event, std::string_view expected);
  bool invalid_length(std::size_t length, std::string_view expected);

  void push(std::unique_ptr<Container> container) { stack_.push_back(std::move(container)); }
  // Pushes a container that consumes a whole value and keeps nothing.
  bool skip(Event& event);

  std::vector<std::unique_ptr<Container>>& stack() { return stack_; }
  std::optional<std::string>& error() { return error_; }

 private:
  std::vector<std::unique_ptr<Container>> stack_;
  std::optional<std::string> error_;
};

template <class T>
bool read_value(Context& context, T& target, Event& event);

// --- scalars

bool read_bool(Context& context, bool& target, Event& event);
bool read_string(Context& context, std::string& target, Event& event);
bool read_signed(Context& context, std::int64_t& target, std::int64_t min, std::int64_t max,
                 std::string_view type_name, Event& event);
bool read_unsigned(Context& context, std::uint64_t& target, std::uint64_t max,
                   std::string_view type_name, Event& event);
bool read_raw(Context& context, nlohmann::json& target, Event& event);

template <class I>
constexpr std::string_view integer_name() {
  if constexpr (std::is_same_v<I, std::int64_t>) return "i64";
  else if constexpr (std::is_same_v<I, std::int32_t>) return "i32";
  else if constexpr (std::is_same_v<I, std::uint64_t>) return "u64";
  else if constexpr (std::is_same_v<I, std::uint32_t>) return "u32";
  else if constexpr (std::is_same_v<I, std::uint16_t>) return "u16";
  else if constexpr (std::is_same_v<I, std::uint8_t>) return "u8";
  else static_assert(sizeof(I) == 0, "unsupported integer type");
}

// --- lists and maps

template <class T>
class ListContainer final : public Container {
 public:
  explicit ListContainer(std::vector<T>& target) : target_(target) {}
  bool value(Context& context, Event& event) override {
    target_.emplace_back();
    return read_value(context, target_.back(), event);
  }
  bool end(Context&) override { return true; }

 private:
  std::vector<T>& target_;
};

template <class V>
class MapContainer final : public Container {
 public:
  explicit MapContainer(LastWinsMap<V>& target) : target_(target) {}
  bool key(Context&, std::string& key) override {
    key_ = std::move(key);
    return true;
  }
  bool value(Context& context, Event& event) override {
    V& slot = target_[key_];
    slot = V{};
    return read_value(context, slot, event);
  }
  bool end(Context&) override { return true; }

 private:
  LastWinsMap<V>& target_;
  std::string key_;
};

// --- records

template <class T>
constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(Record<T>::fields)>>;

template <class T, std::size_t I>
bool read_field(Context& context, T& target, Event& event) {
  const auto& field = std::get<I>(Record<T>::fields);
  return read_value(context, target.*(field.member), event);
}

template <class T, std::size_t... I>
bool read_field_at(Context& context, T& target, std::size_t index, Event& event,
                   std::index_sequence<I...>) {
  bool ok = false;
  ((index == I ? (ok = read_field<T, I>(context, target, event), true) : false) || ...);
  return ok;
}

template <class T>
bool read_field_at(Context& context, T& target, std::size_t index, Event& event) {
  return read_field_at(context, target, index, event, std::make_index_sequence<field_count<T>>{});
}

template <class T>
constexpr std::array<std::string_view, field_count<T>> field_keys() {
  return std::apply([](const auto&... field) { return std::array<std::string_view, sizeof...(field)>{field.key...}; },
                    Record<T>::fields);
}

template <class T>
constexpr std::array<Presence, field_count<T>> field_presences() {
  return std::apply([](const auto&... field) { return std::array<Presence, sizeof...(field)>{field.presence...}; },
                    Record<T>::fields);
}

std::string record_length_expectation(std::string_view name, std::size_t fields);

template <class T>
class RecordObject final : public Container {
 public:
  explicit RecordObject(T& target) : target_(target) {}

  bool key(Context&, std::string& key) override {
    static constexpr auto keys = field_keys<T>();
    current_ = keys.size();
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == key) {
        current_ = i;
        break;
      }
    }
    current_key_ = std::move(key);
    return true;
  }

  bool value(Context& context, Event& event) override {
    if (current_ == field_count<T>) return context.skip(event);
    if (seen_[current_]) return context.fail("duplicate field `" + current_key_ + "`");
    seen_[current_] = true;
    return read_field_at(context, target_, current_, event);
  }

  bool end(Context& context) override {
    static constexpr auto keys = field_keys<T>();
    static constexpr auto presences = field_presences<T>();
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (!seen_[i] && presences[i] == Presence::required)
        return context.fail("missing field `" + std::string(keys[i]) + "`");
    }
    return true;
  }

 private:
  T& target_;
  std::array<bool, field_count<T>> seen_{};
  std::size_t current_ = 0;
  std::string current_key_;
};

template <class T>
class RecordArray final : public Container {
 public:
  explicit RecordArray(T& target) : target_(target) {}

  bool value(Context& context, Event& event) override {
    const std::size_t index = length_++;
    if (index >= field_count<T>) return context.skip(event);
    return read_field_at(context, target_, index, event);
  }

  bool end(Context& context) override {
    static constexpr auto presences = field_presences<T>();
    if (length_ > field_count<T>) return context.invalid_length(length_, "fewer elements in array");
    for (std::size_t i = length_; i < field_count<T>; ++i) {
      if (presences[i] == Presence::required)
        return context.invalid_length(length_, record_length_expectation(Record<T>::name, field_count<T>));
    }
    return true;
  }

 private:
  T& target_;
  std::size_t length_ = 0;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsLastWinsMap : std::false_type {};
template <class V>
struct IsLastWinsMap<LastWinsMap<V>> : std::true_type {};

template <class T>
bool read_value(Context& context, T& target, Event& event) {
  using Kind = Event::Kind;
  if constexpr (std::is_same_v<T, bool>) {
    return read_bool(context, target, event);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return read_string(context, target, event);
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    return read_raw(context, target, event);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    std::int64_t wide = 0;
    if (!read_signed(context, wide, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                     integer_name<T>(), event))
      return false;
    target = static_cast<T>(wide);
    return true;
  } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
    std::uint64_t wide = 0;
    if (!read_unsigned(context, wide, std::numeric_limits<T>::max(), integer_name<T>(), event)) return false;
    target = static_cast<T>(wide);
    return true;
  } else if constexpr (IsOptional<T>::value) {
    if (event.kind == Kind::null) {
      target.reset();
      return true;
    }
    target.emplace();
    return read_value(context, *target, event);
  } else if constexpr (IsVector<T>::value) {
    if (event.kind != Kind::start_array) return context.invalid_type(event, "a sequence");
    context.push(std::make_unique<ListContainer<typename T::value_type>>(target));
    return true;
  } else if constexpr (IsLastWinsMap<T>::value) {
    if (event.kind != Kind::start_object) return context.invalid_type(event, "a map");
    context.push(std::make_unique<MapContainer<typename T::mapped_type>>(target));
    return true;
  } else if constexpr (IsRecord<T>) {
    if (event.kind == Kind::start_object) {
      context.push(std::make_unique<RecordObject<T>>(target));
      return true;
    }
    if (event.kind == Kind::start_array) {
      context.push(std::make_unique<RecordArray<T>>(target));
      return true;
    }
    return context.invalid_type(event, Record<T>::name);
  } else {
    static_assert(sizeof(T) == 0, "no JSON reader for this type");
  }
}

// Runs the SAX parser over `text`, handing the root value to `read_root`.
ReadResult<void> parse(std::string_view text, bool (*read_root)(Context&, void*, Event&), void* target);

template <class T>
bool read_root(Context& context, void* target, Event& event) {
  return read_value(context, *static_cast<T*>(target), event);
}

}  // namespace detail

template <class T>
ReadResult<void> read_into(std::string_view text, T& target) {
  return detail::parse(text, &detail::read_root<T>, &target);
}

}  // namespace tidewell::json
