/*
 * Checks the launcher's built application configuration against fixed expectations: identity, the
 * single main window, the content security policy, the updater plugin JSON, the embedded update
 * public key and the access grants of the main page. Most tests go through built(), which runs
 * build_app_config once per call. Grant parsing is also driven directly through read_page_grants
 * with hand-made JSON, covering both which URLs the opener accepts and the exact error text for
 * malformed grant files.
 */
#include "lib/app_config.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api/site_config.hpp"
#include "api/site_pages.hpp"
#include "platform/url.hpp"

namespace tidewell {
namespace {

// value() throws when the address does not parse, so this is only given addresses the tests know
// are valid, and only the origin part is kept.
std::string origin_of(std::string_view address) { return url::parse(address).value().origin(); }

AppConfig built() {
  auto config = build_app_config();
  // EXPECT rather than ASSERT: a failed build is reported here, and the caller still gets a value
  // to check.
  EXPECT_TRUE(config.has_value()) << config.error();
  // On failure this returns a default-constructed AppConfig, so the following expectations report
  // mismatches instead of touching an empty expected.
  return config.value_or(AppConfig{});
}

TEST(AppConfig, Identity) {
  const auto config = built();
  EXPECT_EQ(config.product_name, "Runeharbor Online");
  EXPECT_EQ(config.version, "0.2.1");
  EXPECT_EQ(config.description, "Patcher and launcher for Runeharbor Online");
  EXPECT_EQ(config.package_name, "tidewell-launcher");
  // The identifier comes from a build-time macro, so this follows whatever the build defines
  // rather than a fixed string.
  EXPECT_EQ(config.identifier, TIDEWELL_APP_IDENTIFIER);
  EXPECT_TRUE(config.global_page_api);
  EXPECT_EQ(config.frontend_dist, "../src");
  EXPECT_EQ(config.bundle_icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/icon.ico", "icons/icon.png"}));
}

TEST(AppConfig, TheWindowIconIs256SquareRgba) {
  const std::string_view png = built().window_icon;
  // The embedded icon must equal the icon file on disk, found beside the test data directory's
  // parent, byte for byte.
  std::ifstream in(std::filesystem::path(TIDEWELL_TEST_DATA) / ".." / "icons" / "icon.png", std::ios::binary);
  // Comparing with == inside EXPECT_TRUE keeps a failure from printing the whole binary image.
  EXPECT_TRUE(png == std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  // The PNG signature, then the header chunk: width, height, 8 bits per
  // channel, colour type 6 (RGBA).
  ASSERT_GT(png.size(), 26u);
  // Bytes 8 to 11, the header chunk's length, are not checked; its type follows at offset 12 and
  // its fields at 16.
  EXPECT_EQ(png.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(png.substr(16, 10), std::string_view("\0\0\1\0\0\0\1\0\x08\x06", 10));
}

// A release version is exactly three dot-separated decimal parts with no empty part, no suffix and
// no leading zero in a part; a lone 0 is accepted, as the first case shows.
TEST(AppConfig, ReleaseVersions) {
  EXPECT_TRUE(is_release_version("0.2.1"));
  EXPECT_TRUE(is_release_version("10.0.12"));
  EXPECT_FALSE(is_release_version("0.2"));
  EXPECT_FALSE(is_release_version("0.2.1.0"));
  EXPECT_FALSE(is_release_version("0.02.1"));
  EXPECT_FALSE(is_release_version("0.2.1-beta"));
  EXPECT_FALSE(is_release_version("0..1"));
  EXPECT_FALSE(is_release_version(""));
}

TEST(AppConfig, OneUndecoratedFixedSizeWindow) {
  const auto config = built();
  ASSERT_EQ(config.windows.size(), 1u);
  const auto& window = config.windows[0];
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.url, "index.html");
  EXPECT_EQ(window.title, "Runeharbor Online");
  // Compared exactly as doubles; both values are whole numbers, so EXPECT_EQ is reliable here.
  EXPECT_EQ(window.width, 1090.0);
  EXPECT_EQ(window.height, 657.0);
  EXPECT_TRUE(window.center);
  EXPECT_FALSE(window.resizable);
  EXPECT_FALSE(window.decorations);
  EXPECT_TRUE(window.create && window.visible && window.focus && window.focusable);
  EXPECT_TRUE(window.maximizable && window.minimizable && window.closable);
  EXPECT_FALSE(window.fullscreen || window.maximized || window.transparent);
  EXPECT_TRUE(window.shadow);
  EXPECT_FALSE(window.always_on_top || window.always_on_bottom || window.visible_on_all_workspaces ||
               window.content_protected || window.skip_taskbar);
  EXPECT_TRUE(window.drag_drop);
  EXPECT_FALSE(window.secure_scheme || window.incognito || window.zoom_hotkeys || window.browser_extensions ||
               window.javascript_disabled);
}

TEST(ContentSecurityPolicy, NineDirectivesInOrder) {
  // The site origin appears only in img-src, between 'self' and data:; every other directive is
  // fixed text.
  EXPECT_EQ(content_security_policy("https://runeharbor.example"),
            "default-src 'self'; img-src 'self' https://runeharbor.example data:; script-src 'self'; "
            "style-src 'self'; font-src 'self'; connect-src 'self' ipc: http://ipc.localhost; object-src 'none'; "
            "base-uri 'none'; frame-src 'none'");
  // A port in the origin is carried into img-src unchanged.
  EXPECT_NE(content_security_policy("https://a.example:8443").find("img-src 'self' https://a.example:8443 data:; "),
            std::string::npos);
}

TEST(ContentSecurityPolicy, NamesTheBuiltInSiteOriginNotTheEnvironment) {
  ::setenv("TIDEWELL_LAUNCHER_SITE", "https://elsewhere.example/", 1);
  // The site variable is set only around the build and removed straight after, so it cannot reach
  // later tests; the build must ignore it.
  const auto config = built();
  ::unsetenv("TIDEWELL_LAUNCHER_SITE");
  const std::string origin = origin_of(default_site_address);
  EXPECT_EQ(config.site_origin, origin);
  EXPECT_EQ(config.content_security_policy, content_security_policy(origin));
  EXPECT_EQ(config.content_security_policy.find("elsewhere"), std::string::npos);
  // The policy hashes hold a single entry, keyed by the page path, with an empty value.
  EXPECT_EQ(config.policy_hashes, (PolicyHashes{{"/index.html", {}}}));
}

TEST(UpdaterSettings, TheUpdaterPluginJson) {
  const auto config = built();
  const std::string origin = origin_of(default_site_address);
  // Key order in the expected string is the order dump() produces; the endpoint is the site origin
  // followed by the latest-release API path.
  EXPECT_EQ(updater_settings_to_json(config.updater).dump(),
            R"({"endpoints":[")" + origin + R"(/api/launcher/latest"],"pubkey":")" + std::string(update_public_key) +
                R"(","windows":{"installMode":"passive"}})");
  // updater_settings accepts any origin and keeps its port in the endpoint.
  EXPECT_EQ(updater_settings_to_json(updater_settings("https://a.example:8443"))["endpoints"].dump(),
            R"(["https://a.example:8443/api/launcher/latest"])");
}

TEST(UpdaterSettings, ThePublicKeyIsAMinisignPublicKeyFile) {
  const std::string key(update_public_key);
  EXPECT_EQ(key.size(), 152u);
  // The output buffer is as long as the Base64 text, which is enough because decoding only
  // shrinks; length receives the decoded size and resize trims the rest.
  std::string file(key.size(), '\0');
  std::size_t length = 0;
  // sodium_base642bin returns 0 on success; with no ignore set and a null end pointer, the whole
  // text must be valid standard Base64.
  ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(file.data()), file.size(), key.data(), key.size(),
                              nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  file.resize(length);
  const auto line_end = file.find('\n');
  ASSERT_NE(line_end, std::string::npos);
  EXPECT_TRUE(file.starts_with("untrusted comment: ")) << file;
  // The decoded file is a comment line followed by a key line; only the key line is measured and
  // checked for its prefix.
  const std::string key_line = file.substr(line_end + 1);
  // "Ed" and the key's 8-byte id and 32 bytes, in Base64, and a line end.
  EXPECT_EQ(key_line.size(), 57u) << key_line;
  EXPECT_TRUE(key_line.starts_with("RW")) << key_line;
}

TEST(PageGrants, TheBuiltInGrantsOfTheWindowMain) {
  const auto grants = built().grants;
  EXPECT_EQ(grants.windows, std::vector<std::string>{"main"});
  EXPECT_FALSE(grants.remote);
  // Order is part of the expectation: the list is compared as a vector, not as a set.
  EXPECT_EQ(grants.permissions,
            (std::vector<std::string>{"app:default", "event:default", "image:default", "menu:default", "path:default",
                                      "resources:default", "tray:default", "webview:default", "window:default",
                                      "window:allow-close", "window:allow-minimize", "window:allow-start-dragging",
                                      "opener:allow-open-url"}));
  EXPECT_EQ(grants.opener_urls,
            (std::vector<std::string>{origin_of(default_site_address) + "/*", origin_of(chat_invite_address) + "/*"}));

  EXPECT_TRUE(grants.allows("main", "window:allow-start-dragging"));
  // Names are matched exactly: the close permission with a trailing space is refused, so no
  // trimming takes place.
  for (const char* refused : {"updater:allow-check", "updater:allow-download-and-install", "opener:allow-open-path",
                              "opener:allow-reveal-item-in-dir", "window:allow-set-size", "window:allow-close "})
    EXPECT_FALSE(grants.allows("main", refused)) << refused;
  // A permission counts only for a window the grants list.
  EXPECT_FALSE(grants.allows("other", "window:allow-close"));
}

TEST(PageGrants, TheOpenerOpensOnlyUnderTheTwoOrigins) {
  // The two origins passed here fill the placeholders in the built-in grants JSON.
  const auto grants = read_page_grants(main_window_grants_json, "https://runeharbor.example", "https://discord.gg");
  ASSERT_TRUE(grants.has_value()) << grants.error();
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://runeharbor.example/", true},
      {"https://runeharbor.example", true},
      {"https://runeharbor.example/news/tide?x=1#top", true},
      {"https://RUNEHARBOR.example:443/shop", true},
      {"https://discord.gg/runeharbor", true},
      {"http://runeharbor.example/", false},
      {"https://runeharbor.example:8443/", false},
      {"https://runeharbor.example.evil.test/", false},
      {"https://runeharbor.example@evil.test/", false},
      {"https://evil.test/https://runeharbor.example/", false},
      {"https://shop.runeharbor.example/", false},
      {"https://discord.com/invite/runeharbor", false},
      {"mailto:a@runeharbor.example", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"runeharbor.example/shop", false},
      {"", false},
  };
  // Going by these cases, the host is matched regardless of case, the default port counts as no
  // port, and a different scheme, port, subdomain, lookalike host, user-info prefix, origin inside
  // a path, non-web scheme, scheme-less text or empty string is refused.
  for (const auto& c : cases) EXPECT_EQ(grants->opener_may_open(c.url), c.allowed) << c.url;
}

TEST(PageGrants, RefusedGrantFiles) {
  // Builds an otherwise valid grants file around the given opener-urls JSON.
  const auto file = [](std::string opener_urls) {
    return R"({"identifier": "x", "windows": ["main"], "remote": false, "permissions": [], "opener-urls": )" +
           opener_urls + "}";
  };
  const struct {
    std::string json;
    const char* error;
  } cases[] = {
      {file(R"(["{site-origin}"])"), "opener URL pattern `https://a.example` is not an origin followed by /*"},
      {file(R"(["{site-origin}/news/*"])"),
       "opener URL pattern `https://a.example/news/*` is not an origin followed by /*"},
      {file(R"(["*"])"), "opener URL pattern `*` is not an origin followed by /*"},
      {file(R"(["mailto:a@b/*"])"), "opener URL pattern `mailto:a@b/*` is not an origin followed by /*"},
      {file(R"(["https://A.example/*"])"), "opener URL pattern `https://A.example/*` is not an origin followed by /*"},
      {file("null"), "unreadable access grants: invalid type: null, expected a sequence"},
      {R"({"identifier": "x", "remote": false, "permissions": []})",
       "unreadable access grants: missing field `windows`"},
  };
  for (const auto& c : cases) {
    const auto grants = read_page_grants(c.json, "https://a.example", "https://b.example");
    ASSERT_FALSE(grants.has_value()) << c.json;
    EXPECT_EQ(grants.error(), c.error) << c.json;
  }
  // A literal origin with a port is accepted even when both placeholder origins are empty, so
  // patterns need not use placeholders.
  EXPECT_TRUE(read_page_grants(file(R"(["https://c.example:8443/*"])"), "", "").has_value());
}

}  // namespace
}  // namespace tidewell
