/*
 * Table tests for load_site_config: dev mode and the site address come from two environment
 * variables, and each case is run against freshly set variables.
 */
#include "api/site_config.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace tidewell {
namespace {

// Sets or clears the two site variables for one case.
void set_variables(const char* dev, const char* site) {
  // setenv's last argument 1 overwrites an earlier case's value; a null pointer unsets the
  // variable.
  dev ? ::setenv("TIDEWELL_LAUNCHER_DEV", dev, 1) : ::unsetenv("TIDEWELL_LAUNCHER_DEV");
  site ? ::setenv("TIDEWELL_LAUNCHER_SITE", site, 1) : ::unsetenv("TIDEWELL_LAUNCHER_SITE");
}

TEST(SiteConfig, ReadsDevModeAndSiteFromTheEnvironment) {
  struct Case {
    const char* dev;   // nullptr: unset
    const char* site;  // nullptr: unset
    std::expected<std::pair<std::string, bool>, UrlCheckError> expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, std::pair{std::string(default_site_address), false}},
      {"", "http://localhost:8080/", std::pair{std::string("http://localhost:8080/"), true}},
      {"0", "http://127.0.0.1:9/", std::pair{std::string("http://127.0.0.1:9/"), true}},
      {"1", "http://[::1]:3000/portal/", std::pair{std::string("http://[::1]:3000/portal/"), true}},
      {nullptr, "http://localhost:8080/", std::unexpected(UrlCheckError::NotHttps)},
      {"1", "http://127.0.0.2/", std::unexpected(UrlCheckError::NotHttps)},
      {"1", "ftp://example.com/", std::unexpected(UrlCheckError::NotHttpOrHttps)},
      {"1", "not a url", std::unexpected(UrlCheckError::NotAValidUrl)},
      {nullptr, "https://example.com/base/", std::pair{std::string("https://example.com/base/"), false}},
      {"\xFF", "http://localhost/", std::unexpected(UrlCheckError::NotHttps)},
      {nullptr, "https://ex\xFF" "ample.com/", std::pair{std::string(default_site_address), false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dev ? c.dev : "(unset)") + " / " + (c.site ? c.site : "(unset)"));
    set_variables(c.dev, c.site);
    const auto config = load_site_config();
    if (!c.expected) {
      ASSERT_FALSE(config.has_value());
      EXPECT_EQ(config.error(), c.expected.error());
    } else {
      ASSERT_TRUE(config.has_value());
      EXPECT_EQ(config->base_url.text(), c.expected->first);
      EXPECT_EQ(config->dev_mode, c.expected->second);
    }
  }
  // Clears both variables so later tests in the process do not see the last case's values.
  set_variables(nullptr, nullptr);
}

}  // namespace
}  // namespace tidewell
