/*
 * Tests for bootstrap, which reports the install root, the site origin and the realm endpoint to
 * connect to. Each case runs in a fresh temporary directory. The endpoint comes from remembered
 * install state when that can be read, and otherwise from the [SERVER] section of config.ini.
 * bootstrap_info_to_json writes the result with a fixed key order.
 */
#include "commands/bootstrap.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "patch/install_state.hpp"
#include "support/temp_dir.hpp"

namespace tidewell {
namespace {

// Dev mode is on so loopback HTTP addresses pass the check; value() throws if an address fails it.
SiteConfig site(std::string_view address) { return {source::check(address, true).value(), true}; }

class Bootstrap : public ::testing::Test {
 protected:
  void put_config(std::string_view text) const {
    // Binary mode writes the text's bytes, including newlines and invalid bytes, unchanged.
    std::ofstream out(temp_.path() / "config.ini", std::ios::binary);
    out << text;
  }

  test::TempDir temp_;
};

TEST_F(Bootstrap, InstallRootAndOriginAreAlwaysGiven) {
  // The origin keeps only the scheme, the lowered host and a non-default port.
  const auto info = bootstrap(temp_.path(), site("https://Runeharbor.example:443/base/path?x=1#f"));
  EXPECT_EQ(info.installRoot, temp_.path().string());
  EXPECT_EQ(info.origin, "https://runeharbor.example");
  EXPECT_EQ(info.server, std::nullopt);
  EXPECT_EQ(bootstrap(temp_.path(), site("http://127.0.0.1:8080/a")).origin, "http://127.0.0.1:8080");
}

TEST_F(Bootstrap, InstallRootThatIsNotUnicodeIsReplaced) {
  // A path byte that is not valid UTF-8 is replaced by U+FFFD rather than failing.
  EXPECT_EQ(bootstrap("/games/r\xffh/", site("https://a.example")).installRoot, "/games/r\uFFFDh/");
}

TEST_F(Bootstrap, ServerFromConfigIni) {
  // The section name matches in any case, and a leading "+" in PORT is accepted. An empty IP with
  // port 0 still counts as a server. A port above 65535, a missing PORT, a missing section or an
  // invalid byte anywhere in the file gives no server.
  const struct {
    const char* text;
    std::optional<RealmEndpoint> expected;
  } cases[] = {
      {"[server]\nIP = play.runeharbor.example\nPORT = +7000\n", RealmEndpoint{"play.runeharbor.example", 7000}},
      {"[SERVER]\nIP=\nPORT=0\n", RealmEndpoint{"", 0}},
      {"[SERVER]\nIP=a\nPORT=70000\n", std::nullopt},
      {"[SERVER]\nIP=a\n", std::nullopt},
      {"IP=a\nPORT=1\n", std::nullopt},
      {"[SERVER]\nIP=a\nPORT=1\n\xff", std::nullopt},
  };
  for (const auto& c : cases) {
    // Each case overwrites the same config.ini.
    put_config(c.text);
    EXPECT_EQ(bootstrap(temp_.path(), site("https://a.example")).server, c.expected) << c.text;
  }
}

TEST_F(Bootstrap, RememberedRealmWinsOverConfigIni) {
  put_config("[SERVER]\nIP=other.example\nPORT=7001\n");
  // Remembers the realm through the install-state code itself, so the test follows that code's
  // file format.
  ASSERT_TRUE(update_install_state(temp_.path(), RealmEndpoint{"chosen.example", 7000}).has_value());
  EXPECT_EQ(bootstrap(temp_.path(), site("https://a.example")).server, (RealmEndpoint{"chosen.example", 7000}));
}

TEST_F(Bootstrap, UnreadableInstallStateFallsBackToConfigIni) {
  put_config("[SERVER]\nIP=other.example\nPORT=7001\n");
  {
    // Corrupts the install-state file; bootstrap must ignore it and fall back rather than fail.
    std::ofstream out(temp_.path() / ".launcher-state.json");
    out << "{not json";
  }
  EXPECT_EQ(bootstrap(temp_.path(), site("https://a.example")).server, (RealmEndpoint{"other.example", 7001}));
}

TEST(BootstrapInfoJson, KeysInOrderServerOrNull) {
  // Keys stay in the order installRoot, origin, server; a missing server is written as null, not
  // omitted.
  EXPECT_EQ(bootstrap_info_to_json({"/g", "https://a.example", RealmEndpoint{"h", 7000}}).dump(),
            R"({"installRoot":"/g","origin":"https://a.example","server":{"host":"h","port":7000}})");
  EXPECT_EQ(bootstrap_info_to_json({"/g", "https://a.example", std::nullopt}).dump(),
            R"({"installRoot":"/g","origin":"https://a.example","server":null})");
}

}  // namespace
}  // namespace tidewell
