/*
 * Exercises check_update against a fake site and a temporary install folder: the manifest is
 * fetched from the channel path on the configured site, files are filtered to this platform, a
 * plan is made against what is on disk and recorded, and the filtered manifest is stored in the
 * launcher under its mutex. Failed checks must leave any earlier stored check in place, and the
 * stored address is always the one requested.
 */
#include "patch/check_update.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/fake_site.hpp"
#include "support/temp_dir.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

// The site is configured with a path prefix in SetUp, yet the manifest is requested at this root
// path, so the API path does not sit under the prefix.
constexpr const char* manifest_path = "/api/launcher/manifest?channel=qvclient";

// "payload" and its digest.
constexpr const char* payload_digest = "239f59ed55e737c77147cf55ad0c1b030b6d7ee748a7426952f9b852d5a935e5";

// Builds a version-17 manifest; by default it has one windows-x86_64 executable and nothing to
// remove.
std::string manifest_body(std::string files, std::string executables = R"({"windows-x86_64": "bin/game.exe"})",
                          std::string remove = "[]") {
  return R"({"version": 17, "executables": )" + executables + R"(, "remove": )" + remove + R"(, "files": [)" + files +
         "]}";
}

class CheckUpdate : public ::testing::Test {
 protected:
  test::FakeSite site;
  test::TempDir install;
  std::unique_ptr<Launcher> launcher;

  void SetUp() override {
    ::setenv("TIDEWELL_LAUNCHER_DEV", "", 1);
    ::setenv("TIDEWELL_LAUNCHER_SITE", site.url("/portal/").c_str(), 1);
    ::setenv("TIDEWELL_LAUNCHER_INSTALL", install.path().c_str(), 1);
    auto created = Launcher::create();
    ASSERT_TRUE(created.has_value()) << created.error();
    launcher = std::move(*created);
  }

  std::optional<CheckedUpdate> stored() {
    // Read under the same mutex the launcher writes with, returning a copy.
    const std::lock_guard lock(launcher->checked_update.mutex);
    return launcher->checked_update.value;
  }
};

TEST_F(CheckUpdate, FetchesFiltersPlansAndStores) {
  std::ofstream(install.path() / "retired.dll") << "x";
  std::ofstream(install.path() / "linux-only.so") << "x";
  // Files without platforms are kept; a platform list keeps a file only when it names this
  // platform exactly, so the upper-case spelling is dropped along with the linux-only file.
  site.on(manifest_path, test::Answer::ok(manifest_body(
                             R"({"path": "bin/game.exe", "sha256": "aa", "size": 10, "url": "f/game.exe"},
                                {"path": "both.pak", "sha256": "bb", "size": 5, "url": "f/both", "platforms": ["linux", "windows-x86_64"]},
                                {"path": "caps.pak", "sha256": "cc", "size": 100, "url": "f/caps", "platforms": ["WINDOWS-X86_64"]},
                                {"path": "linux-only.so", "sha256": "dd", "size": 1000, "url": "f/l", "platforms": ["linux"]})",
                             R"({"windows-x86_64": "bin/game.exe", "linux": "bin/game"})",
                             R"(["retired.dll", "linux-only.so", "absent.dll"])")));

  const auto plan = check_update(*launcher);
  ASSERT_TRUE(plan.has_value()) << plan.error().message;
  // Two planned files of 10 and 5 bytes, and two removals (the other
  // platform's file is not protected by the filtered manifest).
  EXPECT_EQ(*plan, (UpdatePlan{17, 4, 15}));
  EXPECT_EQ(update_plan_to_json(*plan).dump(), R"({"version":17,"files":4,"bytes":15})");

  ASSERT_EQ(site.requests().size(), 1u);
  EXPECT_EQ(site.requests()[0].target, manifest_path);

  const auto checked = stored();
  ASSERT_TRUE(checked.has_value());
  EXPECT_EQ(checked->manifest_address.text(), site.url(manifest_path));
  EXPECT_EQ(checked->manifest.version, 17u);
  std::vector<std::string> kept;
  for (const auto& file : checked->manifest.files) kept.push_back(file.path);
  EXPECT_EQ(kept, (std::vector<std::string>{"bin/game.exe", "both.pak"}));
  EXPECT_EQ(checked->manifest.executables.size(), 2u);
  // The stored manifest keeps only the filtered files but every executable and removal entry.
  EXPECT_EQ(checked->manifest.remove.size(), 3u);
}

TEST_F(CheckUpdate, Rejections) {
  struct Case {
    std::string name;
    test::Answer answer;
    CommandError error;
  };
  const std::string undecodable = "unreadable response: error decoding response body";
  const std::vector<Case> cases = {
      {"not found", test::Answer::status_only(404), CommandError::error("the server answered 404")},
      {"server error", test::Answer::status_only(503), CommandError::error("the server answered 503")},
      {"no content", test::Answer::status_only(204), CommandError::error(undecodable)},
      {"not JSON", test::Answer::ok("<html>"), CommandError::error(undecodable)},
      {"no version", test::Answer::ok(R"({"files": []})"), CommandError::error(undecodable)},
      {"text after the value", test::Answer::ok(manifest_body("") + "x"), CommandError::error(undecodable)},
      {"cut short",
       [] {
         auto answer = test::Answer::ok(manifest_body(""));
         answer.drop_after = 10;
         return answer;
       }(),
       CommandError::error(undecodable)},
      {"no executable for the platform",
       test::Answer::ok(
           manifest_body(R"({"path": "a", "sha256": "aa", "size": 1, "url": "u", "platforms": ["windows-x86_64"]})",
                         R"({"Windows-x86_64": "game.exe", "linux": "game"})")),
       CommandError{"not_published", "the game is not published for windows-x86_64 yet", std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.on(manifest_path, c.answer);
    const auto plan = check_update(*launcher);
    ASSERT_FALSE(plan.has_value());
    EXPECT_EQ(plan.error(), c.error);
    // A rejected check stores nothing.
    EXPECT_FALSE(stored().has_value());
  }
}

TEST_F(CheckUpdate, AFailedCheckKeepsTheEarlierOne) {
  site.on(manifest_path, test::Answer::ok(manifest_body("")));
  // A plan with nothing to do is still stored.
  ASSERT_EQ(check_update(*launcher), (UpdatePlan{17, 0, 0}));  // nothing to do, still stored
  ASSERT_TRUE(stored().has_value());

  site.on(manifest_path, test::Answer::ok(R"({"version": 18, "executables": {}, "files": []})"));
  EXPECT_EQ(check_update(*launcher).error().code, "not_published");
  EXPECT_EQ(stored()->manifest.version, 17u);

  launcher->site_config.dev_mode = false;  // the plain-HTTP site no longer passes the check
  // The HTTPS requirement is checked before any request is made: the request count stays at two.
  EXPECT_EQ(check_update(*launcher).error(), CommandError::error("is not HTTPS"));
  EXPECT_EQ(site.requests().size(), 2u);
  EXPECT_EQ(stored()->manifest.version, 17u);
}

TEST_F(CheckUpdate, AnUnreachableSite) {
  std::string address;
  {
    // The address of a fake site that has gone out of scope.
    test::FakeSite gone;
    address = gone.url("/");
  }
  ::setenv("TIDEWELL_LAUNCHER_SITE", address.c_str(), 1);
  // A new launcher is needed because the site address is read when the launcher is created.
  auto created = Launcher::create();
  ASSERT_TRUE(created.has_value());
  EXPECT_EQ(check_update(**created).error(), CommandError::error("could not reach the server"));
}

TEST_F(CheckUpdate, StoresTheRequestedAddressAfterARedirect) {
  site.on(manifest_path, test::Answer::redirect(302, site.url("/cdn/manifest.json")));
  site.on("/cdn/manifest.json", test::Answer::ok(manifest_body(std::string(R"({"path": "a.bin", "sha256": ")") +
                                                               payload_digest + R"(", "size": 7, "url": "a.bin"})")));
  std::ofstream(install.path() / "a.bin") << "payload";

  // The file is present with the right size but unrecorded, so it is still planned, for
  // verification.
  EXPECT_EQ(check_update(*launcher), (UpdatePlan{17, 1, 7}));  // present, right size, unrecorded
  // After the redirect, the stored address remains the one requested, not the redirect target.
  EXPECT_EQ(stored()->manifest_address.text(), site.url(manifest_path));
}

}  // namespace
}  // namespace tidewell
