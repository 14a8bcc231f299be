/*
 * Checks which update feed bodies read_update_release accepts and the version it reports, how
 * platform_entry picks a package from a platforms map, and which timestamps is_rfc3339 takes. Each
 * table row pairs an input with its expected result, where an empty optional means the input must
 * be refused. The loops attach the row's name to every failed expectation, so one failing row can
 * be found without stopping at it.
 */
#include "selfupdate/update_release.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "selfupdate/rfc3339.hpp"

namespace tidewell {
namespace {

// A top-level package with an absolute https url and a signature, spliced into most bodies below
// so each row varies only the keys it is about.
constexpr const char* package = R"("url": "https://cdn.example/setup.exe", "signature": "c2ln")";

// One feed row: a label for failure messages, the raw body, and the version text expected back.
struct FeedCase {
  std::string name;
  std::string body;
  std::optional<std::string> version;  // none: unreadable
};

TEST(UpdateRelease, ReadsTheFeedFormat) {
  const std::string p = package;
  // The rows fix these rules: any run of lowercase leading "v" is dropped ("vvv1.0.0-rc.1+7" gives
  // "1.0.0-rc.1+7") but uppercase V is refused; the version may come from "name", but not from
  // both keys or from one key twice; pub_date must be RFC 3339 or null; the url must be absolute;
  // and a platforms map can replace the top-level package, but each of its entries needs a
  // signature.
  const std::vector<FeedCase> cases = {
      {"plain", "{\"version\": \"0.2.2\", " + p + "}", "0.2.2"},
      {"v prefix", "{\"version\": \"v0.2.2\", " + p + "}", "0.2.2"},
      {"several v", "{\"version\": \"vvv1.0.0-rc.1+7\", " + p + "}", "1.0.0-rc.1+7"},
      {"name key", "{\"name\": \"v0.3.0\", " + p + "}", "0.3.0"},
      {"unknown keys skipped", "{\"version\": \"0.2.2\", \"channel\": {\"a\": [1]}, " + p + "}", "0.2.2"},
      {"pub_date", "{\"version\": \"0.2.2\", \"pub_date\": \"2026-12-17T04:05:06.123Z\", " + p + "}", "0.2.2"},
      {"null notes and date", "{\"version\": \"0.2.2\", \"notes\": null, \"pub_date\": null, " + p + "}", "0.2.2"},
      {"bad pub_date", "{\"version\": \"0.2.2\", \"pub_date\": \"17 Dec 2026\", " + p + "}", std::nullopt},
      {"version and name", "{\"version\": \"0.2.2\", \"name\": \"0.2.2\", " + p + "}", std::nullopt},
      {"no version", "{" + p + "}", std::nullopt},
      {"version twice", "{\"version\": \"0.2.2\", \"version\": \"0.2.3\", " + p + "}", std::nullopt},
      {"not semantic", "{\"version\": \"0.2\", " + p + "}", std::nullopt},
      {"uppercase V", "{\"version\": \"V0.2.2\", " + p + "}", std::nullopt},
      {"version a number", "{\"version\": 2, " + p + "}", std::nullopt},
      {"missing signature", R"({"version": "0.2.2", "url": "https://cdn.example/setup.exe"})", std::nullopt},
      {"missing url", R"({"version": "0.2.2", "signature": "c2ln"})", std::nullopt},
      {"relative url", R"({"version": "0.2.2", "url": "setup.exe", "signature": "c2ln"})", std::nullopt},
      {"platform entry without signature",
       R"({"version": "0.2.2", "platforms": {"linux-x86_64": {"url": "https://cdn.example/a"}}})", std::nullopt},
      {"platforms without top-level package",
       R"({"version": "0.2.2", "platforms": {"windows-x86_64": {"url": "https://cdn.example/a", "signature": "s"}}})",
       "0.2.2"},
      {"not json", "<html>", std::nullopt},
      {"a list", "[]", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto release = read_update_release(c.body);
    if (!c.version) {
      EXPECT_FALSE(release.has_value()) << c.name;
      continue;
    }
    // The error is streamed only when the assertion fails, so it is read only when there is no
    // value; ASSERT ends the test here because the next step dereferences release.
    ASSERT_TRUE(release.has_value()) << c.name << ": " << release.error();
    // The version is printed back with to_string, so pre-release and build parts must survive the
    // round trip.
    EXPECT_EQ(to_string(release->version), *c.version) << c.name;
  }
}

TEST(UpdateRelease, KeepsNotesAndTheTopLevelPackage) {
  const auto release =
      read_update_release(R"({"version": "0.2.2", "notes": "Faster \u00e9", )" + std::string(package) + "}");
  ASSERT_TRUE(release.has_value()) << release.error();
  // The JSON escape must come back as its two UTF-8 bytes, not as the six characters of the
  // escape.
  EXPECT_EQ(release->notes, "Faster \xC3\xA9");
  // With no platforms map, the entry is the top-level url and signature.
  const auto entry = platform_entry(*release);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->url.text(), "https://cdn.example/setup.exe");
  EXPECT_EQ(entry->signature, "c2ln");
}

// Builds one platform entry whose url tail and signature both equal the name, so either field
// shows which entry was chosen.
std::string entry(std::string_view name) {
  return "{\"url\": \"https://cdn.example/" + std::string(name) + "\", \"signature\": \"" + std::string(name) + "\"}";
}

TEST(UpdateRelease, ChoosesThePlatformEntryByKey) {
  struct Case {
    std::string platforms;
    std::optional<std::string> chosen;
  };
  // The rows show the choice: windows-x86_64-nsis wins over windows-x86_64, windows-x86_64 wins
  // over windows-x86_64-msi, and a map with only other keys, or none, yields no entry even though
  // the body still parses.
  const std::vector<Case> cases = {
      {R"({"windows-x86_64": )" + entry("general") + R"(, "windows-x86_64-nsis": )" + entry("nsis") + "}", "nsis"},
      {R"({"windows-x86_64": )" + entry("general") + R"(, "windows-x86_64-msi": )" + entry("msi") + "}", "general"},
      {R"({"windows-x86_64-nsis": )" + entry("nsis") + "}", "nsis"},
      {R"({"linux-x86_64": )" + entry("linux") + R"(, "windows-aarch64": )" + entry("arm") + "}", std::nullopt},
      {"{}", std::nullopt},
  };
  for (const auto& c : cases) {
    // The top-level package is ignored whenever "platforms" is there.
    const auto release =
        read_update_release(R"({"version": "0.2.2", "platforms": )" + c.platforms + ", " + std::string(package) + "}");
    ASSERT_TRUE(release.has_value()) << c.platforms << ": " << release.error();
    const auto chosen = platform_entry(*release);
    if (!c.chosen) {
      EXPECT_FALSE(chosen.has_value()) << c.platforms;
      continue;
    }
    ASSERT_TRUE(chosen.has_value()) << c.platforms;
    EXPECT_EQ(chosen->signature, *c.chosen);
    EXPECT_EQ(chosen->url.text(), "https://cdn.example/" + *c.chosen);
  }
}

// Five accepted and seventeen refused texts: lowercase t and z, fractions of any length, offsets
// up to 23:59 and a 60th second pass; a missing time or zone, a space separator, out-of-range
// fields, February 29 outside leap years (1900 is not one), an empty fraction, an offset without a
// colon, a trailing space and a two-digit year fail.
TEST(Rfc3339, AcceptsOnlyFullDateTimes) {
  for (const char* text : {"2026-12-17T04:05:06Z", "2026-12-17t04:05:06z", "2026-12-17T04:05:06.5+01:00",
                           "2024-02-29T23:59:60-23:59", "2026-01-31T00:00:00.000000001Z"}) {
    EXPECT_TRUE(is_rfc3339(text)) << text;
  }
  for (const char* text :
       {"", "2026-12-17", "2026-12-17T04:05:06", "2026-12-17 04:05:06Z", "2026-13-01T00:00:00Z", "2026-02-29T00:00:00Z",
        "1900-02-29T00:00:00Z", "2026-04-31T00:00:00Z", "2026-12-17T24:00:00Z", "2026-12-17T04:60:00Z",
        "2026-12-17T04:05:61Z", "2026-12-17T04:05:06.Z", "2026-12-17T04:05:06+0100", "2026-12-17T04:05:06+24:00",
        "2026-12-17T04:05:06Z ", "26-12-17T04:05:06Z", "2026-12-00T04:05:06Z"}) {
    EXPECT_FALSE(is_rfc3339(text)) << text;
  }
}

}  // namespace
}  // namespace tidewell
