/*
 * Tests select_realm against a fake site: it reads /api/realms, takes the first realm with the id,
 * checks its address, remembers it in .launcher-state.json and then writes IP and PORT into the
 * [SERVER] section of config.ini. Other lines and line endings are kept. The tests also cover
 * refusals that touch neither file, a state failure, an unreadable config.ini, and settings saves
 * running alongside on another thread.
 */
#include "api/realm_selection.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "config_ini/server_file.hpp"
#include "config_ini/settings_commands.hpp"
#include "patch/install_state.hpp"
#include "platform/root_certificates.hpp"
#include "support/fake_site.hpp"
#include "support/temp_dir.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using test::Answer;
using test::FakeSite;

class SelectRealm : public ::testing::Test {
 protected:
  // site_ is declared before client_ and site_config_, so it is already listening when
  // site_config_ takes its URL; dev mode lets the plain-http loopback address pass the check.
  SelectRealm()
      : client_(http::Client::build(http::api_client_settings(platform::embedded_roots_pem())).value()),
        site_config_{source::check(site_.url("/"), true).value(), true} {}

  // Registering again replaces the list, which lets one test loop over several bodies.
  void list(std::string body) { site_.on("/api/realms", Answer::ok(std::move(body))); }

  std::expected<void, std::string> select(std::int64_t id) {
    return select_realm(client_, site_config_, temp_.path(), id);
  }

  fs::path config() const { return temp_.path() / "config.ini"; }
  fs::path state() const { return temp_.path() / ".launcher-state.json"; }

  // Binary mode, so "\r\n" and stray bytes reach the file exactly as written.
  void put_config(std::string_view text) const {
    std::ofstream out(config(), std::ios::binary);
    out << text;
  }

  std::string config_text() const {
    std::ifstream in(config(), std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
  }

  std::optional<RealmEndpoint> remembered() const { return read_install_state(temp_.path()).realm; }

  FakeSite site_;
  http::Client client_;
  SiteConfig site_config_;
  test::TempDir temp_;
};

// The first host has spaces around it, and id 2 appears twice with different hosts.
constexpr const char* realms_json = R"([{"id":1,"name":"A","host":"  play.runeharbor.example ","port":7000},)"
                                    R"({"id":2,"name":"B","host":"first.example","port":7001},)"
                                    R"({"id":2,"name":"C","host":"second.example","port":7002}])";

TEST_F(SelectRealm, RemembersAndWritesTheTrimmedAddress) {
  list(realms_json);
  put_config("[SYSTEM]\r\nSOUND=1\r\n[SERVER]\r\n  ip = old.example\r\nPORT=1\r\n");
  ASSERT_EQ(select(1), (std::expected<void, std::string>{}));
  EXPECT_EQ(remembered(), (RealmEndpoint{"play.runeharbor.example", 7000}));
  EXPECT_EQ(config_text(), "[SYSTEM]\r\nSOUND=1\r\n[SERVER]\r\n  ip=play.runeharbor.example\r\nPORT=7000\r\n");
  EXPECT_EQ(site_.requests().back().target, "/api/realms");
}

TEST_F(SelectRealm, FirstOfADuplicatedIdIsChosen) {
  list(realms_json);
  ASSERT_TRUE(select(2).has_value());
  EXPECT_EQ(remembered(), (RealmEndpoint{"first.example", 7001}));
}

// In an empty [SERVER] section both keys are added right after the header, PORT before IP.
TEST_F(SelectRealm, EmptyServerSectionGetsPortThenIp) {
  list(realms_json);
  put_config("[SERVER]\n[SYSTEM]\nSOUND=1\n");
  ASSERT_TRUE(select(2).has_value());
  EXPECT_EQ(config_text(), "[SERVER]\nPORT=7001\nIP=first.example\n[SYSTEM]\nSOUND=1\n");
}

// The file is written again even without a [SERVER] section; the lone "\n" comes back as "\r\n".
TEST_F(SelectRealm, WithoutServerSectionTheFileIsRewrittenUnchanged) {
  list(realms_json);
  put_config("[SYSTEM]\r\nSOUND=1\n");
  ASSERT_TRUE(select(1).has_value());
  EXPECT_EQ(config_text(), "[SYSTEM]\r\nSOUND=1\r\n");
  EXPECT_EQ(remembered(), (RealmEndpoint{"play.runeharbor.example", 7000}));
}

// A missing config.ini is not created, but the realm is still remembered.
TEST_F(SelectRealm, NoConfigIniIsNotCreated) {
  list(realms_json);
  ASSERT_TRUE(select(1).has_value());
  EXPECT_FALSE(fs::exists(config()));
  EXPECT_EQ(remembered(), (RealmEndpoint{"play.runeharbor.example", 7000}));
}

// The "no address" case also has port 0 but reports the address, and the list without a port fails
// as a whole with the decoding text.
TEST_F(SelectRealm, RefusalsLeaveBothFilesUntouched) {
  const std::string long_host(254, 'a');
  const struct {
    const char* name;
    std::string body;
    std::int64_t id;
    std::string expected;
  } cases[] = {
      {"not listed", realms_json, 3, "that realm is no longer listed"},
      {"underscore", R"([{"id":1,"name":"A","host":"a_b","port":1}])", 1,
       "the realm's address contains characters a hostname cannot"},
      {"ipv6", R"([{"id":1,"name":"A","host":"::1","port":1}])", 1,
       "the realm's address contains characters a hostname cannot"},
      {"non-ascii", R"([{"id":1,"name":"A","host":"b\u00fccher.example","port":1}])", 1,
       "the realm's address contains characters a hostname cannot"},
      {"leading dash", R"([{"id":1,"name":"A","host":"-a","port":1}])", 1,
       "the realm's address contains characters a hostname cannot"},
      {"leading dot", R"([{"id":1,"name":"A","host":".a","port":1}])", 1,
       "the realm's address contains characters a hostname cannot"},
      {"too long", R"([{"id":1,"name":"A","host":")" + long_host + R"(","port":1}])", 1,
       "the realm's address is too long"},
      {"port 0", R"([{"id":1,"name":"A","host":"a","port":0}])", 1, "the realm's port is not between 1 and 65535"},
      {"no address", R"([{"id":1,"name":"A","host":"  ","port":0}])", 1, "the realm has no address"},
      {"unreadable list", R"([{"id":1,"name":"A","host":"a"}])", 1,
       "unreadable response: error decoding response body"},
  };
  const std::string before = "[SERVER]\nIP=old.example\nPORT=1\n";
  for (const auto& c : cases) {
    list(c.body);
    put_config(before);
    EXPECT_EQ(select(c.id), std::unexpected(c.expected)) << c.name;
    // All cases share one temp folder, so this proves that no refusal in the run ever created the
    // state file.
    EXPECT_FALSE(fs::exists(state())) << c.name;
    EXPECT_EQ(config_text(), before) << c.name;
  }
}

// A failing site read returns the read's own text, and nothing is remembered.
TEST_F(SelectRealm, SiteFailuresAreTheReadsTexts) {
  site_.on("/api/realms", Answer::status_only(503));
  EXPECT_EQ(select(1), std::unexpected<std::string>("the server answered 503"));
  EXPECT_FALSE(fs::exists(state()));
}

// The state is written before config.ini is read, so invalid UTF-8 in config.ini fails after the
// realm is remembered and leaves config.ini byte for byte.
TEST_F(SelectRealm, UnreadableConfigIniFailsAfterTheRealmIsRemembered) {
  list(realms_json);
  put_config("[SERVER]\nIP=\xff\n");
  EXPECT_EQ(select(1), std::unexpected<std::string>("could not read config.ini: stream did not contain valid UTF-8"));
  EXPECT_EQ(remembered(), (RealmEndpoint{"play.runeharbor.example", 7000}));
  EXPECT_EQ(config_text(), "[SERVER]\nIP=\xff\n");
}

// Choosing the realm already set still rewrites both files; config.ini loses its spaces around
// "=", and the state's write time must not go back.
TEST_F(SelectRealm, SelectingTheCurrentRealmRewritesBothFiles) {
  list(realms_json);
  put_config("[SERVER]\nIP = play.runeharbor.example\nPORT = 7000\n");
  ASSERT_TRUE(select(1).has_value());
  const auto first_state = fs::last_write_time(state());
  ASSERT_TRUE(select(1).has_value());
  EXPECT_EQ(config_text(), "[SERVER]\nIP=play.runeharbor.example\nPORT=7000\n");
  EXPECT_GE(fs::last_write_time(state()), first_state);
}

// Realm selection (on a worker) and the settings sheet (on the main thread)
// both rewrite config.ini; neither may lose the other's change.
TEST_F(SelectRealm, ConcurrentSettingsSaveKeepsBothChanges) {
  // Both threads start from this file; each writes its own key 150 times.
  put_config("[SYSTEM]\nSCREENWIDTH=1\n[SERVER]\nIP=a\nPORT=1\n");
  constexpr int rounds = 150;
  std::thread settings([&] {
    for (int i = 1; i <= rounds; ++i) {
      // The first field ends up as SCREENWIDTH; the final round writes 150.
      ASSERT_TRUE(write_settings(temp_.path(), {static_cast<std::uint32_t>(i), 768, false, false, true}).has_value());
    }
  });
  std::thread server([&] {
    for (int i = 1; i <= rounds; ++i) {
      // Writes the [SERVER] keys directly, without going through the site.
      ASSERT_TRUE(store_server_in_config(temp_.path(), {"realm.example", static_cast<std::uint16_t>(i)}).has_value());
    }
  });
  settings.join();
  server.join();
  const auto text = config_text();
  // Both final values must be present; if one writer saved over the other's newer change, one
  // check fails.
  EXPECT_NE(text.find("SCREENWIDTH=" + std::to_string(rounds) + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("PORT=" + std::to_string(rounds) + "\n"), std::string::npos) << text;
}

TEST_F(SelectRealm, StateWriteFailureIsWorded) {
  list(realms_json);
  const auto blocked = temp_.path() / "blocked";
  {
    // A plain file given as the install folder makes the state write fail with the OS error text.
    std::ofstream out(blocked);  // a file where the install folder should be
  }
  EXPECT_EQ(select_realm(client_, site_config_, blocked, 1),
            std::unexpected<std::string>("could not remember the realm: Not a directory (os error 20)"));
}

}  // namespace
}  // namespace tidewell
