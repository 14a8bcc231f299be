/*
 * Tests for source::check, which accepts a site address or names one of three UrlCheckError kinds.
 * Also tests the helpers that build API, article and patch-note page addresses from a SiteConfig.
 * The helpers replace the base's path, query and fragment, lower-case the scheme and host, and
 * drop a default port.
 */
#include "api/source.hpp"

#include <gtest/gtest.h>

#include "api/site_urls.hpp"

namespace tidewell {
namespace {

// Marks a case that must pass the check.
constexpr auto ok = std::nullopt;
using E = UrlCheckError;

TEST(SourceCheck, SchemesHostsAndDevMode) {
  struct Case {
    const char* address;
    bool dev_mode;
    std::optional<UrlCheckError> error;
  };
  const Case cases[] = {
      {"https://example.com/", false, ok},
      {"https://example.com/", true, ok},
      {"HTTPS://EXAMPLE.COM/a", false, ok},
      {"http://localhost:8080/", false, E::NotHttps},
      {"http://localhost:8080/", true, ok},
      {"http://LOCALHOST/", true, ok},
      {"http://127.0.0.1:1/", true, ok},
      {"http://[::1]:3000/", true, ok},
      {"http://127.0.0.2/", true, E::NotHttps},
      {"http://example.com/", true, E::NotHttps},
      {"http://localhost.example.com/", true, E::NotHttps},
      {"ftp://example.com/", true, E::NotHttpOrHttps},
      {"mailto:a@b", true, E::NotHttpOrHttps},
      {"example.com", true, E::NotAValidUrl},
      {"", false, E::NotAValidUrl},
      {"https://", false, E::NotAValidUrl},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.address) + (c.dev_mode ? " (dev)" : ""));
    const auto result = source::check(c.address, c.dev_mode);
    if (c.error) {
      // ASSERT first, so error() is never read from a successful result.
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), *c.error);
    } else {
      EXPECT_TRUE(result.has_value());
    }
  }
  // These texts reappear after "the configured site URL" in Launcher creation errors.
  EXPECT_EQ(message(E::NotAValidUrl), "is not a valid URL");
  EXPECT_EQ(message(E::NotHttps), "is not HTTPS");
  EXPECT_EQ(message(E::NotHttpOrHttps), "does not use HTTP or HTTPS");
}

// Dereferences the parse result, so base must be an address that parses.
SiteConfig site(const char* base, bool dev_mode = false) { return {*url::parse(base), dev_mode}; }

TEST(SiteUrls, PathsReplaceTheBasePath) {
  // Port 443 is dropped and the host lowered in every result below; the base's path, query and
  // fragment never appear.
  const auto base = site("https://Example.com:443/portal/index.html?x=1#top");
  EXPECT_EQ(news_api_url(base, 6)->text(), "https://example.com/api/news?limit=6");
  // 4294967295, the largest u32, is written into the query unchanged.
  EXPECT_EQ(patch_notes_api_url(base, 4294967295u)->text(), "https://example.com/api/launcher/patch-notes?limit=4294967295");
  EXPECT_EQ(manifest_api_url(base, "qvclient")->text(), "https://example.com/api/launcher/manifest?channel=qvclient");
  EXPECT_EQ(join_site_url(base, "/")->text(), "https://example.com/");
  EXPECT_EQ(join_site_url(site("http://127.0.0.1:8080/a/b", true), "/api/realms")->text(),
            "http://127.0.0.1:8080/api/realms");
  // The slug passes through sanitize_slug, so "!" and "/" vanish, and "./../" leaves an empty slug
  // after /news/.
  EXPECT_EQ(article_url(base, "My News!/2024")->text(), "https://example.com/news/MyNews2024");
  EXPECT_EQ(article_url(base, "./../")->text(), "https://example.com/news/");
}

TEST(SiteUrls, SlugFilter) {
  // Only letters, digits, "-" and "_" survive. "%", dots, slashes and the non-ASCII letter are
  // removed, so "%2e" cannot turn into a dot.
  EXPECT_EQ(sanitize_slug("My News!/2024"), "MyNews2024");
  EXPECT_EQ(sanitize_slug("../.."), "");
  EXPECT_EQ(sanitize_slug("a-b_c%2e\u00e9"), "a-b_c2e");
}

TEST(SiteUrls, ReleaseVersions) {
  // Accepted: three dot-separated numbers, leading zeros allowed, optionally followed by a hyphen
  // and a suffix of letters, digits, dots and hyphens.
  for (const char* version : {"1.2.3", "10.0.0-beta.1", "01.2.3-rc-2", "0.0.0-a"}) {
    SCOPED_TRACE(version);
    EXPECT_TRUE(is_release_version(version));
  }
  // Refused: two or four parts, an empty part, an empty or "+" suffix, "_" or "/" in the suffix, a
  // "v" prefix, a letter part, a leading space and empty text.
  for (const char* version : {"1.2", "1.2.3.4", "1..3", "1.2.3-", "1.2.3+7", "1.2.3-rc_1", "v1.2.3", "", "1.2.3-rc/1",
                              "1.2.x", " 1.2.3"}) {
    SCOPED_TRACE(version);
    EXPECT_FALSE(is_release_version(version));
  }
  const auto base = site("https://example.com/");
  EXPECT_EQ(patch_notes_page_url(base, "10.0.0-beta.1")->text(), "https://example.com/patch-notes/10.0.0-beta.1");
  // A version that fails is_release_version yields NotAValidUrl instead of a page address, so the
  // page path cannot gain extra segments.
  EXPECT_EQ(patch_notes_page_url(base, "1.2.3/../x").error(), E::NotAValidUrl);
}

}  // namespace
}  // namespace tidewell
