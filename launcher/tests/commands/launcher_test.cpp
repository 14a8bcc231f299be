#include "commands/launcher.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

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
    EXPECT_EQ(created.site_config.base_url.text(), c.site);
    EXPECT_EQ(created.install_root, "/games/runeharbor");
    EXPECT_FALSE(created.update_in_progress);
    EXPECT_FALSE(created.game_slot->value.process.has_value());
    EXPECT_FALSE(created.pending_launcher_update.value.has_value());
  }
}

}  // namespace
}  // namespace tidewell
