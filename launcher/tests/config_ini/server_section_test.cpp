/*
 * Checks that ini_server turns the SERVER section's IP and PORT into a RealmEndpoint and that
 * set_server_in_ini writes an endpoint back through the shared INI update rules.
 */
#include "config_ini/server_section.hpp"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

// IP is taken as trimmed text, even empty or with odd characters. PORT needs an optional '+',
// digits and a value of 0 to 65535, and the endpoint is nullopt if either key is missing or
// unreadable.
TEST(ServerSection, ReadsTheServer) {
  const struct {
    const char* text;
    std::optional<RealmEndpoint> expected;
  } cases[] = {
      {"[server]\n  Ip = realm.example \nPORT = +7000\n", RealmEndpoint{"realm.example", 7000}},
      {"[SERVER]\nIP=a\nPORT=0\n", RealmEndpoint{"a", 0}},
      {"[SERVER]\nIP=\nPORT=65535\n", RealmEndpoint{"", 65535}},
      {"[SERVER]\nIP=bad host_name!\nPORT=1\n", RealmEndpoint{"bad host_name!", 1}},
      {"[SERVER]\nIP=a\nPORT=007\n", RealmEndpoint{"a", 7}},
      {"[SERVER]\nIP=a\n", std::nullopt},
      {"[SERVER]\nPORT=7000\n", std::nullopt},
      {"[SERVER]\nIP=a\nPORT=70000\n", std::nullopt},
      {"[SERVER]\nIP=a\nPORT=-1\n", std::nullopt},
      {"[SERVER]\nIP=a\nPORT=7000x\n", std::nullopt},
      {"[SERVER]\nIP=a\nPORT=\n", std::nullopt},
      {"IP=a\nPORT=1\n[SERVER]\n", std::nullopt},
      {"[OTHER]\n[SERVER] ; main\nIP=a\nPORT=1\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ini_server(c.text), c.expected) << c.text;
}

TEST(ServerSection, WritesTheServer) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"[SERVER]\r\nip = old\r\nPORT=1\r\n", "[SERVER]\r\nip=realm.example\r\nPORT=7000\r\n"},
      {"[SERVER]\n[SYSTEM]\nSOUND=1\n", "[SERVER]\nPORT=7000\nIP=realm.example\n[SYSTEM]\nSOUND=1\n"},
      {"[SYSTEM]\nSOUND=1\n[SERVER]\n\n", "[SYSTEM]\nSOUND=1\n[SERVER]\nIP=realm.example\nPORT=7000\n\n"},
      {"[SYSTEM]\r\nSOUND=1\n", "[SYSTEM]\r\nSOUND=1\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(set_server_in_ini(c.text, {"realm.example", 7000}), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace tidewell
