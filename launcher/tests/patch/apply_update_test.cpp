/*
 * Exercises apply_update against a fake site and a temporary install folder, both given to the
 * launcher through environment variables when it is created. The fixture serves manifest files and
 * stores a checked update in the launcher, as a check would, right before each apply. Tests cover
 * which files are fetched, verified, removed or skipped, how the install state file is merged, the
 * progress events, the refusals made before any work starts, clearing of the in-progress flag on
 * every exit path, and parsing of the download-parallelism setting.
 */
#include "patch/apply_update.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "patch/download_parallelism.hpp"
#include "patch/install_state.hpp"
#include "patch/patch_error.hpp"
#include "patch/update_fixtures.hpp"
#include "support/fake_site.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace tidewell {
namespace {

namespace fs = std::filesystem;

// The address stored with each checked update; manifest file URLs are resolved against it.
constexpr const char* manifest_path = "/api/launcher/manifest?channel=qvclient";

class ApplyUpdate : public ::testing::Test {
 protected:
  test::FakeSite site;
  test::TempDir install;
  test::ProgressSink sink;
  std::unique_ptr<Launcher> launcher;
  // Starts with version 42 and one executable for windows-x86_64; tests add files through serve or
  // push_back before applying.
  Manifest manifest{.version = 42, .executables = {{"windows-x86_64", "bin/game.exe"}}};

  void SetUp() override {
    ::setenv("TIDEWELL_LAUNCHER_DEV", "", 1);
    ::setenv("TIDEWELL_LAUNCHER_SITE", site.url("/").c_str(), 1);
    ::setenv("TIDEWELL_LAUNCHER_INSTALL", install.path().c_str(), 1);
    ::unsetenv(downloads_variable);
    auto created = Launcher::create();
    ASSERT_TRUE(created.has_value()) << created.error();
    // The launcher is created after the variables are set, which is where it reads them.
    launcher = std::move(*created);
  }

  fs::path root() const { return install.path(); }

  // A manifest file served beside the manifest as "files/{path}".
  void serve(const std::string& path, const std::string& content) {
    // The relative URL files/{path}, resolved against the manifest address, lands on this served
    // path.
    site.on("/api/launcher/files/" + path, test::Answer::ok(content));
    // The entry carries the content's digest and size, so the served bytes always verify.
    manifest.files.push_back({path, test::sha256_of(content), content.size(), "files/" + path});
  }

  void store_check() {
    // The lock is held while writing, as the launcher's own readers do; the manifest is copied as
    // it stands at this moment.
    const std::lock_guard lock(launcher->checked_update.mutex);
    launcher->checked_update.value = CheckedUpdate{manifest, *url::parse(site.url(manifest_path))};
  }

  std::expected<void, CommandError> apply() {
    // Storing right before applying lets a test change the manifest between runs of apply.
    store_check();
    return apply_update(sink, *launcher);
  }

  std::vector<std::string> request_paths() const {
    std::vector<std::string> out;
    // Targets come in arrival order, which varies with parallel downloads; callers sort them
    // before comparing.
    for (const auto& request : site.requests()) out.push_back(request.target);
    return out;
  }
};

TEST_F(ApplyUpdate, VerifiesDownloadsRemovesAndRecords) {
  serve("data/missing.bin", "fresh content");
  serve("data/right.bin", "right content");
  serve("data/wrong.bin", "wrong content");
  serve("bin/game.exe", "game");
  // This file is on disk but unrecorded: it must be verified by digest and kept without being
  // fetched.
  test::write_file(root() / "data/right.bin", "right content");  // unrecorded, and right
  // Same size as the listed content but different bytes, so verification fails and it is fetched
  // again.
  test::write_file(root() / "data/wrong.bin", "WRONG content");  // unrecorded, same size, wrong
  test::write_file(root() / "bin/game.exe", "game");
  test::write_file(root() / "old.dll", "retired");
  // A path in both remove and files is kept, so listing takes precedence over removal.
  manifest.remove = {"old.dll", "data/right.bin"};  // a file the release still lists is kept
  // A record for a file neither on disk nor in the manifest; it must survive unchanged.
  const KnownFile gone{"gone.txt", "aa", 1, 5};
  // The game file's record carries a stamp matching the file on disk, so it is not planned at all.
  ASSERT_TRUE(
      write_install_state(root(), {7,
                                   {gone, file_stamp("bin/game.exe", test::sha256_of("game"), root() / "bin/game.exe")},
                                   "old.exe",
                                   RealmEndpoint{"realm.example", 7000}}));
  ::setenv(downloads_variable, "2", 1);

  ASSERT_EQ(apply(), (std::expected<void, CommandError>{}));

  EXPECT_EQ(test::read_file(root() / "data/missing.bin"), "fresh content");
  EXPECT_EQ(test::read_file(root() / "data/right.bin"), "right content");
  EXPECT_EQ(test::read_file(root() / "data/wrong.bin"), "wrong content");
  EXPECT_FALSE(fs::exists(root() / "old.dll"));
  EXPECT_FALSE(fs::exists(root() / ".patch-tmp"));
  EXPECT_FALSE(launcher->update_in_progress.load());
  // The right file was verified, not fetched; the recorded game was not planned at all.
  std::vector<std::string> fetched = request_paths();
  std::sort(fetched.begin(), fetched.end());
  // Only the unrecorded file with wrong content and the missing one are requested.
  EXPECT_EQ(fetched,
            (std::vector<std::string>{"/api/launcher/files/data/missing.bin", "/api/launcher/files/data/wrong.bin"}));

  const InstallState state = read_install_state(root());
  EXPECT_EQ(state.version, 42u);
  // The client becomes the manifest's executable for this platform, replacing the old recorded
  // one.
  EXPECT_EQ(state.client, "bin/game.exe");
  // The realm is kept from the earlier state.
  EXPECT_EQ(state.realm, (RealmEndpoint{"realm.example", 7000}));
  std::vector<std::string> recorded;
  for (const auto& file : state.files) recorded.push_back(file.path);
  // Old records stay in place (also of files the release no longer lists); new ones follow in finishing order.
  ASSERT_EQ(recorded.size(), 5u);
  EXPECT_EQ(recorded[0], "gone.txt");
  EXPECT_EQ(state.files[0], gone);
  EXPECT_EQ(recorded[1], "bin/game.exe");
  EXPECT_EQ(recorded[2], "data/right.bin");
  for (const auto& file : state.files) {
    if (file.path == "gone.txt") continue;
    // Every record apart from the old one must equal a fresh stamp of its file on disk.
    EXPECT_EQ(file, file_stamp(file.path, file.sha256, root() / file.path));
  }

  const auto events = sink.events();
  ASSERT_FALSE(events.empty());
  // Three 13-byte files; verified bytes count toward the totals as well as downloaded ones, and
  // the unplanned game file does not count.
  const std::uint64_t total = 13 + 13 + 13;
  const auto verified = std::find_if(events.begin(), events.end(), [](const auto& e) {
    return e["phase"] == "verifying" && e["file"] == "data/right.bin" && e["fileDone"] == 13;
  });
  EXPECT_NE(verified, events.end());
  EXPECT_EQ(events.back()["totalDone"], total);
  EXPECT_EQ(events.back()["totalBytes"], total);
}

TEST_F(ApplyUpdate, ARealmChosenDuringTheUpdateSurvives) {
  manifest.files.push_back({"a.bin", test::sha256_of("payload"), 7, "files/a.bin"});
  site.on("/api/launcher/files/a.bin", [this](const test::Request&) {
    // The handler writes a new realm into the state while the update is running; the final write
    // must keep it, so the update merges with the state on disk at the end rather than overwriting
    // it with a copy taken at the start.
    EXPECT_TRUE(update_install_state(root(), RealmEndpoint{"chosen.example", 7100}));
    return test::Answer::ok("payload");
  });
  ASSERT_TRUE(apply().has_value());
  const InstallState state = read_install_state(root());
  EXPECT_EQ(state.realm, (RealmEndpoint{"chosen.example", 7100}));
  EXPECT_EQ(state.version, 42u);
  ASSERT_EQ(state.files.size(), 1u);
  EXPECT_EQ(state.files[0].path, "a.bin");
}

TEST_F(ApplyUpdate, ASecondCallWhileOneRunsIsRefused) {
  manifest.files.push_back({"a.bin", test::sha256_of("payload"), 7, "files/a.bin"});
  std::optional<std::expected<void, CommandError>> second;
  test::ProgressSink other;
  site.on("/api/launcher/files/a.bin", [&](const test::Request&) {
    // A nested call made while the first holds the flag must be refused at once, without emitting
    // events to its own sink.
    second = apply_update(other, *launcher);
    return test::Answer::ok("payload");
  });
  ASSERT_TRUE(apply().has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, std::unexpected(update_running_error()));
  EXPECT_EQ(second->error().code, "updating");
  EXPECT_FALSE(launcher->update_in_progress.load());
  EXPECT_TRUE(other.events().empty());
}

TEST_F(ApplyUpdate, NothingToFetchStillFinishes) {
  test::write_file(root() / "retired.txt", "x");
  manifest.remove = {"retired.txt"};
  ASSERT_TRUE(apply().has_value());

  const auto events = sink.events();
  // With nothing to fetch, exactly one closing event is emitted, with every count at zero and an
  // empty file name.
  ASSERT_EQ(events.size(), 1u);  // the final one
  EXPECT_EQ(events[0].dump(),
            R"({"file":"","fileDone":0,"fileTotal":0,"phase":"downloading","totalBytes":0,"totalDone":0})");
  EXPECT_FALSE(fs::exists(root() / "retired.txt"));
  EXPECT_FALSE(fs::exists(root() / ".patch-tmp"));
  const InstallState state = read_install_state(root());
  EXPECT_EQ(state.version, 42u);
  // No earlier state existed, so no realm is recorded.
  EXPECT_EQ(state.realm, std::nullopt);
  EXPECT_EQ(site.request_count(), 0u);

  // A second run finds nothing to do and repeats the end.
  ASSERT_TRUE(apply_update(sink, *launcher).has_value());
  // Repeating the apply on the same stored check does nothing except emit one more closing event.
  EXPECT_EQ(sink.events().size(), 2u);
}

TEST_F(ApplyUpdate, TheWrittenClientIsTheManifestText) {
  struct Case {
    json::LastWinsMap<std::string> executables;
    std::optional<std::string> client;
  };
  const std::vector<Case> cases = {
      {{{"windows-x86_64", "../game.exe"}}, "../game.exe"},  // refused by the gate, still written
      {{{"linux", "bin/game"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    manifest.executables = c.executables;
    ASSERT_TRUE(apply().has_value());
    EXPECT_EQ(read_install_state(root()).client, c.client);
  }
}

TEST_F(ApplyUpdate, RefusedManifestsStopBeforeTheDownloadFolder) {
  struct Case {
    std::vector<std::string> paths;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"data/A.bin", "Data\\a.bin"}, "could not read the update list: Data\\a.bin is listed more than once"},
      {{"ok.bin", "../evil.dll"}, "refused ../evil.dll: it contains a parent-directory component"},
      {{".launcher-state.json"}, "refused .launcher-state.json: it names a file the launcher keeps for itself"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    manifest.files.clear();
    for (const auto& path : c.paths) manifest.files.push_back({path, test::sha256_of("x"), 1, "files/x"});
    // Each refusal happens before the temporary folder or the state file exists and before any
    // request is made.
    EXPECT_EQ(apply(), std::unexpected(CommandError::error(c.message)));
    EXPECT_FALSE(fs::exists(root() / ".patch-tmp"));
    EXPECT_FALSE(fs::exists(root() / ".launcher-state.json"));
    EXPECT_FALSE(launcher->update_in_progress.load());
  }
  EXPECT_EQ(site.request_count(), 0u);
}

TEST_F(ApplyUpdate, AFailedDownloadLeavesTheStateAsItWas) {
  serve("a.bin", "first");
  // Not served, so the fake site answers 404.
  manifest.files.push_back({"data/b.bin", test::sha256_of("second"), 6, "files/data/b.bin"});  // 404
  ASSERT_TRUE(write_install_state(root(), {7, {}, std::nullopt, std::nullopt}));
  const std::string before = test::read_file(root() / ".launcher-state.json");
  ::setenv(downloads_variable, "1", 1);

  EXPECT_EQ(apply(), std::unexpected(CommandError::error("could not download data/b.bin: the server answered 404")));
  EXPECT_EQ(test::read_file(root() / "a.bin"), "first");  // installed before the failure, kept
  // The state file is left byte for byte as it was, and the temporary folder stays on disk.
  EXPECT_EQ(test::read_file(root() / ".launcher-state.json"), before);
  EXPECT_TRUE(fs::exists(root() / ".patch-tmp"));
  EXPECT_FALSE(launcher->update_in_progress.load());
}

TEST_F(ApplyUpdate, RefusalsBeforeAnythingIsRead) {
  // No check yet: the flag is not touched.
  EXPECT_EQ(apply_update(sink, *launcher), std::unexpected(CommandError::error("no update has been checked for yet")));
  // Without a stored check the refusal comes before the flag is taken.
  EXPECT_FALSE(launcher->update_in_progress.load());

  // Another update holds the flag: refused, and the flag stays with it.
  store_check();
  launcher->update_in_progress = true;
  // When the flag is already set, the refused call must leave it set for the update that holds it.
  EXPECT_EQ(apply_update(sink, *launcher),
            std::unexpected(CommandError{"updating", "an update is already being installed", std::nullopt}));
  EXPECT_TRUE(launcher->update_in_progress.load());
  launcher->update_in_progress = false;

  // The game runs: refused, the flag clear again, nothing written.
  pid_t game = 0;
  const char* argv[] = {"sleep", "30", nullptr};
  // Spawns a live process and records it as the running game.
  ASSERT_EQ(::posix_spawn(&game, "/bin/sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  launcher->game_slot->value.process = game;
  // The game check comes after the flag is taken, so this refusal must clear the flag again.
  EXPECT_EQ(apply_update(sink, *launcher), std::unexpected(close_game_error()));
  EXPECT_FALSE(launcher->update_in_progress.load());
  ::kill(game, SIGKILL);
  ::waitpid(game, nullptr, 0);
  launcher->game_slot->value.process.reset();

  EXPECT_FALSE(fs::exists(root() / ".patch-tmp"));
  EXPECT_FALSE(fs::exists(root() / ".launcher-state.json"));
  EXPECT_TRUE(sink.events().empty());
}

TEST_F(ApplyUpdate, AFatalErrorClearsTheFlag) {
  class ThrowingSink : public EventSink {
   public:
    // Every event throws, so the first progress report aborts the update.
    void emit(std::string_view, std::string) override { throw std::runtime_error("the page is gone"); }
  } throwing;
  store_check();
  EXPECT_THROW((void)apply_update(throwing, *launcher), std::runtime_error);
  // The exception propagates out of apply_update, and the flag is still cleared on the way out.
  EXPECT_FALSE(launcher->update_in_progress.load());
}

TEST(DownloadParallelism, FromTheSetting) {
  struct Case {
    std::optional<std::string> value;
    std::size_t expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, 16},
      {"", 16},
      {" \t ", 16},
      {"eight", 16},
      {"-4", 16},
      {"+", 16},
      {"4x", 16},
      {"99999999999999999999", 16},  // above 64 bits
      {"18446744073709551615", 32},
      {"0", 1},
      {" +8 ", 8},
      {"\u00a08\u3000", 8},  // Unicode blanks
      {"32", 32},
      {"33", 32},
      {"100", 32},
      {"007", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("(absent)"));
    EXPECT_EQ(download_parallelism_from(c.value), c.expected);
  }
}

TEST(DownloadParallelism, FromTheEnvironment) {
  ::setenv(downloads_variable, " +3 ", 1);
  // The environment value goes through the same rules, blanks and sign included.
  EXPECT_EQ(download_parallelism(), 3u);
  ::setenv(downloads_variable, "\xff", 1);  // not Unicode
  // A value that is not valid UTF-8 falls back to the default instead of being parsed.
  EXPECT_EQ(download_parallelism(), 16u);
  ::unsetenv(downloads_variable);
  EXPECT_EQ(download_parallelism(), 16u);
}

}  // namespace
}  // namespace tidewell
