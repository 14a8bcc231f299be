/*
 * Tests for Launcher::create, which reads the dev flag, site address and install root from the
 * environment, and for redirect handling in its two HTTP clients. Creation either fails with a
 * message built from the site check or gives a launcher with no update in progress, no game
 * process and no pending launcher update.
 */
#include "commands/launcher.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "support/fake_site.hpp"

namespace tidewell {
namespace {

TEST(Launcher, CreationFailsWithTheStartUpMessage) {
  struct Case {
    const char* dev;  // nullptr: unset
    const char* site;
    const char* message;  // nullptr: created
  };
  const Case cases[] = {
      {nullptr, "https://example.com/portal/", nullptr},
      {"", "http://127.0.0.1:8080/", nullptr},
      {nullptr, "http://127.0.0.1:8080/", "the configured site URL is not HTTPS"},
      {"1", "gopher://example.com/", "the configured site URL does not use HTTP or HTTPS"},
      {"1", "::", "the configured site URL is not a valid URL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.site);
    // nullptr unsets the dev variable. Empty text counts as set, which allows loopback HTTP.
    c.dev ? ::setenv("TIDEWELL_LAUNCHER_DEV", c.dev, 1) : ::unsetenv("TIDEWELL_LAUNCHER_DEV");
    ::setenv("TIDEWELL_LAUNCHER_SITE", c.site, 1);
    ::setenv("TIDEWELL_LAUNCHER_INSTALL", "/games/runeharbor", 1);
    const auto launcher = Launcher::create();
    if (c.message) {
      ASSERT_FALSE(launcher.has_value());
      EXPECT_EQ(launcher.error(), c.message);
      continue;
    }
    ASSERT_TRUE(launcher.has_value()) << launcher.error();
    const Launcher& created = **launcher;
    // The stored base URL keeps the configured address, path included.
    EXPECT_EQ(created.site_config.base_url.text(), c.site);
    EXPECT_EQ(created.install_root, "/games/runeharbor");
    EXPECT_FALSE(created.update_in_progress);
    EXPECT_FALSE(created.game_slot->value.process.has_value());
    EXPECT_FALSE(created.pending_launcher_update.value.has_value());
  }
}

TEST(Launcher, EveryRedirectHopPassesTheSiteCheck) {
  test::FakeSite site;
  const std::string elsewhere = "http://127.0.0.2:" + std::to_string(site.port()) + "/api/realms";
  site.on("/api/realms", test::Answer::redirect(302, elsewhere));
  site.on("/api/news", test::Answer::redirect(307, site.url("/api/news/moved")));
  site.on("/api/news/moved", test::Answer::ok("[]"));
  ::setenv("TIDEWELL_LAUNCHER_DEV", "", 1);
  ::setenv("TIDEWELL_LAUNCHER_SITE", site.url("/").c_str(), 1);
  const auto launcher = Launcher::create();
  ASSERT_TRUE(launcher.has_value()) << launcher.error();

  // Both clients check every hop. The refused hop gives a redirect error naming the first URL,
  // while a same-site 307 is followed through to its body.
  for (const http::Client* client : {&(*launcher)->api_client, &(*launcher)->download_client}) {
    const auto refused = client->get(site.url("/api/realms"));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text(), "error following redirect for url (" + site.url("/api/realms") + ")");
    const auto followed = client->get(site.url("/api/news"));
    ASSERT_TRUE(followed.has_value());
    EXPECT_EQ(followed->body, "[]");
  }
}

}  // namespace
}  // namespace tidewell
