/*
 * Table-driven tests for reading realm, news and patch-note lists from JSON bodies and writing
 * them back. Each case pairs a body with the exact text that to_json must give for the list read
 * from it, or with nullptr when the read must fail. A record may be an object with keys in any
 * order or a positional array. Unknown keys are skipped, and a missing optional field and a null
 * one both write back as null. The refused cases pin down which types, ranges and shapes are
 * rejected.
 */
#include "api/site_records.hpp"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

// One body to read. Because the dumped output is compared as text, key order and the placement of
// null fields both count.
struct Case {
  const char* body;
  const char* written;  // the list written back, or nullptr when the read fails
};

template <class T, std::size_t N>
void check(const Case (&cases)[N]) {
  for (const auto& c : cases) {
    const auto list = json::read<std::vector<T>>(c.body);
    if (c.written) {
      // A failed ASSERT returns from check, skipping the remaining cases, and prints the reader's
      // message, so *list is never dereferenced when the read failed.
      ASSERT_TRUE(list.has_value()) << c.body << ": " << list.error().message;
      // Comparing dumped text checks the field order and that every optional field is written, as
      // null when unset.
      EXPECT_EQ(to_json(*list).dump(), c.written) << c.body;
    } else {
      EXPECT_FALSE(list.has_value()) << c.body;
    }
  }
}

TEST(SiteRecords, RealmBodies) {
  // The canonical write of one realm with only its required fields: tagline, status and
  // onlineCount appear as null, in fixed positions.
  const char* minimal =
      R"([{"id":5,"name":"A","tagline":null,"host":"h","port":7000,"status":null,"onlineCount":null}])";
  // Accepted: omitted or reordered keys, a five- or seven-slot array with surrounding whitespace,
  // int64 extremes, a negative count, ports 0 and 65535, unknown keys such as the case-differing
  // "Host", and escaped text. Refused: a port outside 0..65535 or not an integer, a string or
  // exponent id or one past int64, a fractional count, a null host, duplicate keys, wrong array
  // lengths, one bad record among good ones, a non-array top level, trailing data, leading bytes,
  // truncation and an empty body.
  const Case cases[] = {
      {R"([{"id":5,"name":"A","host":"h","port":7000}])", minimal},
      {R"([{"port":7000,"host":"h","tagline":null,"name":"A","id":5}])", minimal},
      {" \t\r\n[[5,\"A\",null,\"h\",7000]]\n ", minimal},
      {R"([[5,"A","t","h",7000,"up",-3]])",
       R"([{"id":5,"name":"A","tagline":"t","host":"h","port":7000,"status":"up","onlineCount":-3}])"},
      {R"([{"id":-9223372036854775808,"name":"","host":"","port":0,"onlineCount":9223372036854775807}])",
       R"([{"id":-9223372036854775808,"name":"","tagline":null,"host":"","port":0,"status":null,"onlineCount":9223372036854775807}])"},
      {R"([{"id":5,"name":"A","host":"h","port":7000,"Host":1,"extra":{"x":[1,{"y":null}]}}])", minimal},
      {R"([{"id":5,"name":"\u00e9\"\n","host":" h ","port":65535}])",
       R"([{"id":5,"name":"é\"\n","tagline":null,"host":" h ","port":65535,"status":null,"onlineCount":null}])"},
      {"[]", "[]"},
      // refused
      {R"([{"id":5,"name":"A","host":"h","port":70000}])", nullptr},
      {R"([{"id":5,"name":"A","host":"h","port":-1}])", nullptr},
      {R"([{"id":5,"name":"A","host":"h","port":7000.0}])", nullptr},
      {R"([{"id":5,"name":"A","host":"h","port":"7000"}])", nullptr},
      {R"([{"id":"5","name":"A","host":"h","port":7000}])", nullptr},
      {R"([{"id":5e0,"name":"A","host":"h","port":7000}])", nullptr},
      {R"([{"id":9223372036854775808,"name":"A","host":"h","port":7000}])", nullptr},
      {R"([{"id":5,"name":"A","host":"h","port":7000,"onlineCount":1.5}])", nullptr},
      {R"([{"id":5,"name":"A","host":null,"port":7000}])", nullptr},
      {R"([{"id":5,"id":5,"name":"A","host":"h","port":7000}])", nullptr},
      {R"([[5,"A"]])", nullptr},
      {R"([[5,"A",null,"h",7000,null,null,null]])", nullptr},
      {R"([{"id":1,"name":"A","host":"h","port":1},{"id":2,"name":"B","port":1},{"id":3,"name":"C","host":"h","port":1}])",
       nullptr},
      {R"([null])", nullptr},
      {"null", nullptr},
      {R"({"realms":[]})", nullptr},
      {"[] x", nullptr},
      {"[][]", nullptr},
      {"\xEF\xBB\xBF[]", nullptr},
      {R"([{"id":5,"name":"A","host":"h","port":7000})", nullptr},
      {"", nullptr},
  };
  check<Realm>(cases);
}

TEST(SiteRecords, NewsItemBodies) {
  // A positional news item may stop after its three required slots. Keys match case-sensitively,
  // so "Title" leaves title missing.
  const Case cases[] = {
      {R"([{"id":1,"slug":"s","title":"T","coverImage":"/img/a.png","unknown":true}])",
       R"([{"id":1,"slug":"s","title":"T","excerpt":null,"category":null,"coverImage":"/img/a.png","publishedAt":null}])"},
      {R"([[1,"s","T"],[2,"u","V","e","c",null,"2024-01-01"]])",
       R"([{"id":1,"slug":"s","title":"T","excerpt":null,"category":null,"coverImage":null,"publishedAt":null},)"
       R"({"id":2,"slug":"u","title":"V","excerpt":"e","category":"c","coverImage":null,"publishedAt":"2024-01-01"}])"},
      {R"([{"id":1,"slug":"s","Title":"T"}])", nullptr},
      {R"([[1,"s"]])", nullptr},
      {R"([{"id":1,"slug":"s","title":"T","excerpt":5}])", nullptr},
  };
  check<NewsItem>(cases);
}

TEST(SiteRecords, PatchNoteBodies) {
  // A positional patch note has six slots, so arrays of three or seven are refused. A duplicated
  // key is refused even when it is required.
  const Case cases[] = {
      {R"([{"version":"1.2.3","title":"T","body":"B"}])",
       R"([{"version":"1.2.3","title":"T","headline":null,"body":"B","releasedAt":null,"url":null}])"},
      {R"([["1.2.3","T",null,"B",null,"https://x/y"]])",
       R"([{"version":"1.2.3","title":"T","headline":null,"body":"B","releasedAt":null,"url":"https://x/y"}])"},
      {R"([{"version":"1.2.3","version":"1.2.4","title":"T","body":"B"}])", nullptr},
      {R"([["1.2.3","T",null]])", nullptr},
      {R"([["1.2.3","T",null,"B",null,null,null]])", nullptr},
  };
  check<PatchNote>(cases);
}

TEST(SiteRecords, NullAndMissingOptionalReadTheSame) {
  // realm_list_from_json is the realm reader called directly. An explicit null and an absent key
  // must yield equal records.
  const auto with_null = realm_list_from_json(R"([{"id":5,"name":"A","tagline":null,"host":"h","port":7000}])");
  const auto without = realm_list_from_json(R"([{"id":5,"name":"A","host":"h","port":7000}])");
  // Both reads must succeed before either result is dereferenced.
  ASSERT_TRUE(with_null && without);
  EXPECT_EQ(*with_null, *without);
  EXPECT_EQ((*without)[0].tagline, std::nullopt);
}

}  // namespace
}  // namespace tidewell
