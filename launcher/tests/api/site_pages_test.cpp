/*
 * Tests how open_external, open_article and open_patch_notes build page addresses from the site
 * base and pass them to a BrowserOpener. FakeOpener records every URL it is given and can be made
 * to fail with a set text.
 */
#include "api/site_pages.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tidewell {
namespace {

class FakeOpener final : public BrowserOpener {
 public:
  // The URL is recorded before the failure is returned, so a failing call still shows what was
  // tried.
  std::expected<void, std::string> open(std::string_view url) override {
    opened.emplace_back(url);
    if (failure) return std::unexpected(*failure);
    return {};
  }

  std::vector<std::string> opened;
  std::optional<std::string> failure;
};

SiteConfig site(std::string_view address, bool dev_mode = false) {
  // value() throws when the address fails the check, which ends the test.
  return {source::check(address, dev_mode).value(), dev_mode};
}

struct Case {
  const char* target;
  const char* opened;  // nullptr: nothing opened
  const char* error;   // nullptr: success
};

TEST(SitePages, OpenExternalTargets) {
  // The base has an upper-case host, the default port, a path, a query and a fragment; the
  // expected URLs show the host lower-cased, ":443" dropped, and pages placed at the site root
  // with path, query and fragment left out.
  const auto base = site("https://Runeharbor.example:443/base/path?q=1#f");
  // Targets match exactly and case-sensitively with no trimming, and the error text appends the
  // target as given, so " shop" gives two spaces.
  const Case cases[] = {
      {"shop", "https://runeharbor.example/shop", nullptr},
      {"vote", "https://runeharbor.example/vote", nullptr},
      {"forum", "https://runeharbor.example/forum", nullptr},
      {"ranking", "https://runeharbor.example/ranking", nullptr},
      {"site", "https://runeharbor.example/", nullptr},
      {"discord", TIDEWELL_CHAT_INVITE, nullptr},
      {"Shop", nullptr, "unknown destination Shop"},
      {" shop", nullptr, "unknown destination  shop"},
      {"", nullptr, "unknown destination "},
      {"/shop", nullptr, "unknown destination /shop"},
  };
  for (const auto& c : cases) {
    FakeOpener opener;
    const auto result = open_external(opener, base, c.target);
    if (c.error) {
      EXPECT_EQ(result, std::unexpected<std::string>(c.error)) << c.target;
    } else {
      EXPECT_TRUE(result.has_value()) << c.target;
    }
    EXPECT_EQ(opener.opened, c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{}) << c.target;
  }
}

// With a dev-mode loopback base, site pages open over plain http while the fixed target stays the
// same.
TEST(SitePages, DevModeSiteOpensOverPlainHttpAndDiscordStaysFixed) {
  const auto local = site("http://127.0.0.1:8080/", true);
  FakeOpener opener;
  ASSERT_TRUE(open_external(opener, local, "forum").has_value());
  ASSERT_TRUE(open_external(opener, local, "discord").has_value());
  ASSERT_TRUE(open_article(opener, local, "a-b").has_value());
  EXPECT_EQ(opener.opened, (std::vector<std::string>{"http://127.0.0.1:8080/forum", TIDEWELL_CHAT_INVITE,
                                                     "http://127.0.0.1:8080/news/a-b"}));
}

// The slug is filtered, not rejected. Per the cases, letters, digits, '-' and '_' are kept, while
// spaces, '!', '/', '.', '?', '#', '%' and non-ASCII letters are dropped. "../..//." is left empty
// and opens the bare news path.
TEST(SitePages, Articles) {
  const auto base = site("https://runeharbor.example/base/");
  const struct {
    const char* slug;
    const char* opened;
  } cases[] = {
      {"patch-day_2", "https://runeharbor.example/news/patch-day_2"},
      {"My News!/2024", "https://runeharbor.example/news/MyNews2024"},
      {"../..//.", "https://runeharbor.example/news/"},
      {"caf\u00e9 ?x#y%2e", "https://runeharbor.example/news/cafxy2e"},
  };
  for (const auto& c : cases) {
    FakeOpener opener;
    ASSERT_TRUE(open_article(opener, base, c.slug).has_value()) << c.slug;
    EXPECT_EQ(opener.opened, std::vector<std::string>{c.opened}) << c.slug;
  }
}

// The version must be three dot-separated numbers, leading zeros allowed, with an optional
// pre-release of letters, digits, dots and hyphens. An empty pre-release, "+build", "_" and a "v"
// prefix are refused. A refusal opens nothing.
TEST(SitePages, PatchNotes) {
  const auto base = site("https://runeharbor.example");
  const struct {
    const char* version;
    const char* opened;  // nullptr: refused with "is not a valid URL"
  } cases[] = {
      {"1.2.3", "https://runeharbor.example/patch-notes/1.2.3"},
      {"10.0.0-beta.1", "https://runeharbor.example/patch-notes/10.0.0-beta.1"},
      {"01.2.3-rc-2", "https://runeharbor.example/patch-notes/01.2.3-rc-2"},
      {"1.2", nullptr},
      {"1.2.3.4", nullptr},
      {"1..3", nullptr},
      {"1.2.3-", nullptr},
      {"1.2.3+7", nullptr},
      {"1.2.3-rc_1", nullptr},
      {"v1.2.3", nullptr},
  };
  for (const auto& c : cases) {
    FakeOpener opener;
    const auto result = open_patch_notes(opener, base, c.version);
    if (c.opened) {
      EXPECT_TRUE(result.has_value()) << c.version;
      EXPECT_EQ(opener.opened, std::vector<std::string>{c.opened}) << c.version;
    } else {
      EXPECT_EQ(result, std::unexpected<std::string>("is not a valid URL")) << c.version;
      EXPECT_TRUE(opener.opened.empty()) << c.version;
    }
  }
}

TEST(SitePages, OpenerFailureIsWorded) {
  const auto base = site("https://runeharbor.example");
  FakeOpener opener;
  // Every opener goes through the same wrapping, which prefixes the opener's own text with "could
  // not open your browser: ".
  opener.failure = "No such file or directory (os error 2)";
  const auto expected =
      std::unexpected<std::string>("could not open your browser: No such file or directory (os error 2)");
  EXPECT_EQ(open_external(opener, base, "discord"), expected);
  EXPECT_EQ(open_external(opener, base, "shop"), expected);
  EXPECT_EQ(open_article(opener, base, "x"), expected);
  EXPECT_EQ(open_patch_notes(opener, base, "1.0.0"), expected);
}

}  // namespace
}  // namespace tidewell
