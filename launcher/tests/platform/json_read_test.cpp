/*
 * Tests json::read, which parses a text body into a type described by a json::Record
 * specialisation: a display name used in messages and a tuple of field bindings. Each binding is
 * marked required, optional or defaulted. A record is accepted either as an object keyed by field
 * name or as an array in tuple order, and keys it does not know are skipped. The tests cover
 * accepted and rejected Point bodies with exact error messages, text around the value, nested
 * records, lists, negative zero and deeply nested skipped values.
 */
#include "platform/json_read.hpp"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

// note and tags are the fields that may be absent from a body; id, name and port must be present.
struct Point {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> note;
  std::uint16_t port = 0;
  std::vector<std::string> tags;
};

// version uses the full unsigned 64-bit range, and names is a map that keeps the last value of a
// repeated key.
struct Holder {
  std::uint64_t version = 0;
  json::LastWinsMap<std::string> names;
  std::vector<Point> points;
  std::optional<nlohmann::json> extra;
};

}  // namespace

template <>
struct json::Record<Point> {
  // The name appears in messages such as "expected struct Point with 5 elements".
  static constexpr std::string_view name = "struct Point";
  // Tuple order is array order, so [5,"A",null,7000] fills id, name, note, port. A required field
  // must be present. An optional one may be null or absent and then stays empty. A defaulted one
  // may be absent but not null, so "tags":null is rejected. In array form the trailing defaulted
  // tags may be left out, but fewer than four elements or more than five fail.
  static constexpr auto fields = std::tuple{
      json::required("id", &Point::id),
      json::required("name", &Point::name),
      json::optional("note", &Point::note),
      json::required("port", &Point::port),
      json::defaulted("tags", &Point::tags),
  };
};

template <>
struct json::Record<Holder> {
  static constexpr std::string_view name = "struct Holder";
  // Holder nests Points and a raw nlohmann::json value, so records, lists and maps compose.
  static constexpr auto fields = std::tuple{
      json::required("version", &Holder::version),
      json::defaulted("names", &Holder::names),
      json::required("points", &Holder::points),
      json::optional("extra", &Holder::extra),
  };
};

namespace {

struct Case {
  const char* body;
  // A null error means the body must parse; otherwise the read must fail with exactly this
  // message.
  const char* error;  // nullptr: accepted
};

TEST(JsonRead, PointBodies) {
  // Keys match case-sensitively, so "Name" is skipped as unknown. A repeated known key is an
  // error, but repeats inside a skipped value are not. Integers must be written as integers: 5.0,
  // 1e3 and -0 count as floating point, and a value past the u64 range is read as a float. Values
  // in range for some integer but not for the field, such as 70000 or -1 for a u16, are "invalid
  // value" errors.
  const Case cases[] = {
      {R"({"id":5,"name":"A","port":7000})", nullptr},
      {R"( {"id":5,"name":"A","note":null,"port":7000,"tags":[]} )", nullptr},
      {"\t\r\n[5,\"A\",null,7000]\n", nullptr},
      {R"([5,"A",null,7000,["x"]])", nullptr},
      {R"({"id":5,"name":"A","port":7000,"other":{"deep":[1,{"x":[null]}],"id":"twice is fine here"}})", nullptr},
      {R"({"id":-9223372036854775808,"name":"","port":65535})", nullptr},
      {R"({"id":9223372036854775807,"name":"","port":0})", nullptr},
      {R"({"id":5,"name":"A","port":7000,"Name":1})", nullptr},
      {R"({"id":5,"name":"A"})", "missing field `port`"},
      {R"({"name":"A","port":1})", "missing field `id`"},
      {R"({"id":5,"id":6,"name":"A","port":7000})", "duplicate field `id`"},
      {R"({"id":"5","name":"A","port":7000})", "invalid type: string \"5\", expected i64"},
      {R"({"id":5.0,"name":"A","port":7000})", "invalid type: floating point `5.0`, expected i64"},
      {R"({"id":1e3,"name":"A","port":7000})", "invalid type: floating point `1000.0`, expected i64"},
      {R"({"id":-0,"name":"A","port":7000})", "invalid type: floating point `-0.0`, expected i64"},
      {R"({"id":9223372036854775808,"name":"A","port":7000})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"id":18446744073709551616,"name":"A","port":7000})", "invalid type: floating point `18446744073709551616.0`, expected i64"},
      {R"({"id":5,"name":"A","port":70000})", "invalid value: integer `70000`, expected u16"},
      {R"({"id":5,"name":"A","port":-1})", "invalid value: integer `-1`, expected u16"},
      {R"({"id":5,"name":null,"port":1})", "invalid type: null, expected a string"},
      {R"({"id":5,"name":"A","port":1,"tags":null})", "invalid type: null, expected a sequence"},
      {R"({"id":5,"name":"A","note":3,"port":1})", "invalid type: integer `3`, expected a string"},
      {R"([5,"A"])", "invalid length 2, expected struct Point with 5 elements"},
      {R"([5,"A",null,1,[],8])", "invalid length 6, expected fewer elements in array"},
      {R"(null)", "invalid type: null, expected struct Point"},
      {R"("x")", "invalid type: string \"x\", expected struct Point"},
  };
  for (const auto& c : cases) {
    // The body is printed with any failure, since the loop itself shows no row.
    SCOPED_TRACE(c.body);
    const auto result = json::read<Point>(c.body);
    if (c.error == nullptr) {
      EXPECT_TRUE(result.has_value()) << result.error().message;
    } else {
      ASSERT_FALSE(result.has_value());
      // Messages are compared in full, word for word.
      EXPECT_EQ(result.error().message, c.error);
    }
  }
}

TEST(JsonRead, TextAroundTheValue) {
  // Every body fails: empty or blank text, bytes before the value, trailing text or a second
  // value, an unterminated object, a form feed (not JSON whitespace) and a byte that is invalid in
  // UTF-8 inside a string.
  for (const char* body : {"", "   ", "\xEF\xBB\xBF{\"id\":1,\"name\":\"\",\"port\":1}",
                           "{\"id\":1,\"name\":\"\",\"port\":1} x", "{\"id\":1,\"name\":\"\",\"port\":1}{}",
                           "{\"id\":1,\"name\":\"\",\"port\":1", "\f{\"id\":1,\"name\":\"\",\"port\":1}",
                           "{\"id\":1,\"name\":\"\xFF\",\"port\":1}"}) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(json::read<Point>(body).has_value());
  }
}

TEST(JsonRead, ReadsValuesIntoTheirFields) {
  const auto holder = json::read<Holder>(R"({
      "version": 18446744073709551615,
      "names": {"a": "1", "b": "2", "a": "3"},
      "points": [{"id": -7, "name": "Ä\u0000", "note": "n", "port": 1, "tags": ["x", "y"]},
                 [8, "B", null, 2]],
      "extra": {"k": [1, -2, 2.5, "s", true, null]}})");
  ASSERT_TRUE(holder.has_value()) << holder.error().message;
  // The largest u64 value must come through exactly, not via a floating-point conversion.
  EXPECT_EQ(holder->version, 18446744073709551615u);
  // "a" appears twice in the body and keeps its last value, "3".
  EXPECT_EQ(holder->names, (json::LastWinsMap<std::string>{{"a", "3"}, {"b", "2"}}));
  ASSERT_EQ(holder->points.size(), 2u);
  EXPECT_EQ(holder->points[0].id, -7);
  // The escaped NUL is kept as a byte, so the string holds the two UTF-8 bytes of Ä plus a zero
  // byte: length 3.
  EXPECT_EQ(holder->points[0].name, std::string("Ä\0", 3));
  EXPECT_EQ(holder->points[0].note, "n");
  EXPECT_EQ(holder->points[0].tags, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(holder->points[1].name, "B");
  EXPECT_FALSE(holder->points[1].note.has_value());
  // The optional raw value keeps integers, a negative number, a float, a string, a boolean and a
  // null unchanged.
  EXPECT_EQ(*holder->extra, nlohmann::json::parse(R"({"k": [1, -2, 2.5, "s", true, null]})"));
}

TEST(JsonRead, OneBadElementFailsTheList) {
  const auto list = json::read<std::vector<Point>>(
      R"([{"id":1,"name":"a","port":1},{"id":2,"name":"b"},{"id":3,"name":"c","port":3}])");
  ASSERT_FALSE(list.has_value());
  // The list fails with the message of its one bad element, the second, even though the first and
  // third are valid.
  EXPECT_EQ(list.error().message, "missing field `port`");
  // An empty array gives an empty list, while an object is not a list at all.
  EXPECT_EQ(json::read<std::vector<Point>>("[]").value().size(), 0u);
  EXPECT_FALSE(json::read<std::vector<Point>>("{}").has_value());
}

TEST(JsonRead, NegativeZeroOnlyWhereAnIntegerIsAsked) {
  // -0 inside a skipped value or a string is fine; -0.0 and -01 are not the integer -0.
  EXPECT_TRUE(json::read<Point>(R"({"x":-0,"name":"-0","id":-10,"port":0})").has_value());
  // Only the field that asks for an integer rejects -0. The same -0 under the unknown key "x" and
  // "-0" as a string are fine, as the line above shows.
  EXPECT_FALSE(json::read<Point>(R"({"x":-0,"name":"-0","id":-0,"port":0})").has_value());
  // -0.0 and -0 inside a skipped array and an escaped quote inside a string are all skipped
  // without error.
  EXPECT_TRUE(json::read<Point>(R"({"x":[-0.0,"\"-0",-0],"name":"","id":0,"port":0})").has_value());
}

TEST(JsonRead, DeepNestingInSkippedValuesDoesNotRecurse) {
  std::string body = R"({"id":1,"name":"","port":1,"deep":)";
  // The unknown key "deep" holds arrays nested 100000 levels deep, which must be skipped while the
  // record is still read.
  body += std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_TRUE(json::read<Point>(body).has_value());
}

}  // namespace
}  // namespace tidewell
