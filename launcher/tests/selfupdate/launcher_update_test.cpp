#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "selfupdate/apply_launcher_update.hpp"
#include "selfupdate/check_launcher_update.hpp"
#include "selfupdate/download_progress.hpp"
#include "selfupdate/signing_key.hpp"
#include "support/fake_site.hpp"
#include "support/temp_dir.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

// The site answers the feed here, and publish points the release's package URL at package_path on
// the same site.
constexpr const char* feed_path = "/api/launcher/latest";
constexpr const char* package_path = "/files/setup.exe";

struct Event {
  std::string name;
  std::string payload;
};

// Both emit and events() lock the mutex, and events() returns a copy. The test can therefore read
// events while emit is still being called, and iterate them without holding the lock.
class RecordingEvents final : public EventSink {
 public:
  void emit(std::string_view event, std::string payload_json) override {
    const std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), std::move(payload_json)});
  }
  std::vector<Event> events() const {
    const std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

class NoBrowser final : public BrowserOpener {
 public:
  // Always fails, so any step that tries a browser gets an error rather than opening one.
  std::expected<void, std::string> open(std::string_view) override { return std::unexpected("no browser in tests"); }
};

// Ending the process would end the test program: the fake records the exit
// by throwing this instead.
struct ExitCalled {
  // apply() in the fixture turns this into the text "exit {code}".
  int code;
};

class FakeApp final : public AppHandle {
 public:
  BrowserOpener& opener() override { return browser; }
  EventSink& events() override { return sink; }
  // The noreturn promise is kept by throwing. The exception unwinds out of apply_launcher_update
  // to the fixture's catch.
  [[noreturn]] void exit(int code) override { throw ExitCalled{code}; }

  NoBrowser browser;
  RecordingEvents sink;
};

// Members are built in declaration order. keys must exist before key, which runs minisign inside
// it. launcher stays empty until SetUp has set the environment.
class LauncherUpdateCommands : public ::testing::Test {
 protected:
  test::FakeSite site;
  test::TempDir install;
  test::TempDir keys;
  test::SigningKey key{keys.path(), "release"};
  std::unique_ptr<Launcher> launcher;
  FakeApp app;
  UpdaterSettings settings;

  // The variables are set before Launcher::create so the new launcher uses the fake site and the
  // temporary install folder. The ASSERT on creation stops the test before launcher is used.
  void SetUp() override {
    ::setenv("TIDEWELL_LAUNCHER_DEV", "", 1);
    // A base address with a path and query of its own: the feed path replaces both.
    ::setenv("TIDEWELL_LAUNCHER_SITE", site.url("/portal/?lang=en").c_str(), 1);
    ::setenv("TIDEWELL_LAUNCHER_INSTALL", install.path().c_str(), 1);
    auto created = Launcher::create();
    ASSERT_TRUE(created.has_value()) << created.error();
    launcher = std::move(*created);
    // Only signatures made with this fixture's `key` will verify; tests sign with `other` to make
    // them fail.
    settings.pubkey = key.public_key();
  }

  // A feed whose release offers the package at `package_path` signed with `signature`.
  void publish(const std::string& version, const std::string& signature) {
    // version and signature are spliced into the JSON unescaped, so they must not contain quotes
    // or backslashes. The package URL is absolute on the fake site.
    site.on(feed_path, test::Answer::ok(R"({"version": ")" + version + R"(", "notes": "Notes", "platforms": {
        "windows-x86_64": {"url": ")" + site.url(package_path) +
                                        R"(", "signature": ")" + signature + R"("}}})"));
  }

  std::optional<LauncherUpdateInfo> check() { return check_launcher_update(app, *launcher, settings); }

  // The rejection text, "exit {code}" when the process was ended, or "answered".
  std::string apply() {
    try {
      const auto applied = apply_launcher_update(app, *launcher, settings);
      return applied ? "answered" : applied.error();
    } catch (const ExitCalled& exit) {
      return "exit " + std::to_string(exit.code);
    }
  }

  std::optional<LauncherUpdate> pending() const {
    // Locks the launcher's own mutex and returns a copy, so the test never holds the lock while
    // the launcher works.
    const std::lock_guard lock(launcher->pending_launcher_update.mutex);
    return launcher->pending_launcher_update.value;
  }
};

struct FeedCase {
  std::string name;
  test::Answer answer;
  std::optional<LauncherUpdateInfo> offered;
};

// Wraps the fields in braces and answers them with 200.
test::Answer feed(const std::string& fields) { return test::Answer::ok("{" + fields + "}"); }

TEST_F(LauncherUpdateCommands, CheckOffersOnlyANewerReleaseForThisPlatform) {
  const std::string package = R"("url": "https://cdn.example/setup.exe", "signature": "c2ln")";
  // The running version is 0.2.1. Non-200 statuses and non-JSON bodies give nothing even with a
  // release inside, and so do same or older versions. A leading "v" is stripped, and "name" is
  // accepted in place of "version". 0.2.1-beta ranks below 0.2.1 and is not offered, while
  // 0.2.2-beta is. 0.2.1+2 is offered because build metadata ranks above the bare version. A
  // two-part version or an unparsable pub_date rejects. A platforms map without this platform
  // rejects even with top-level url and signature. A missing signature or plain-http redirect or
  // package rejects.
  const std::vector<FeedCase> cases = {
      {"204", test::Answer::status_only(204), std::nullopt},
      {"404", test::Answer::status_only(404), std::nullopt},
      {"500 with a release",
       [&] {
         auto answer = feed(R"("version": "0.2.2", )" + package);
         answer.status = 500;
         return answer;
       }(),
       std::nullopt},
      {"not json", test::Answer::ok("<html>update</html>"), std::nullopt},
      {"same version", feed(R"("version": "0.2.1", )" + package), std::nullopt},
      {"older version", feed(R"("version": "0.1.9", )" + package), std::nullopt},
      {"v prefix", feed(R"("version": "v0.2.2", )" + package), LauncherUpdateInfo{"0.2.2", "0.2.1", std::nullopt}},
      {"name key with notes", feed(R"("name": "0.3.0", "notes": "Faster patching", )" + package),
       LauncherUpdateInfo{"0.3.0", "0.2.1", "Faster patching"}},
      {"pre-release of the running version", feed(R"("version": "0.2.1-beta", )" + package), std::nullopt},
      {"pre-release of the next version", feed(R"("version": "0.2.2-beta", )" + package),
       LauncherUpdateInfo{"0.2.2-beta", "0.2.1", std::nullopt}},
      {"build metadata", feed(R"("version": "0.2.1+2", )" + package),
       LauncherUpdateInfo{"0.2.1+2", "0.2.1", std::nullopt}},
      {"not semantic", feed(R"("version": "0.2", )" + package), std::nullopt},
      {"bad pub_date", feed(R"("version": "0.2.2", "pub_date": "yesterday", )" + package), std::nullopt},
      {"only another platform",
       feed(
           R"("version": "0.2.2", "platforms": {"linux-x86_64": {"url": "https://cdn.example/l", "signature": "s"}}, )" +
           package),
       std::nullopt},
      {"missing signature", feed(R"("version": "0.2.2", "url": "https://cdn.example/setup.exe")"), std::nullopt},
      {"redirect to plain http elsewhere", test::Answer::redirect(307, "http://runeharbor.example/latest"),
       std::nullopt},
      {"package over plain http elsewhere",
       feed(R"("version": "0.2.2", "url": "http://cdn.example/setup.exe", "signature": "c2ln")"), std::nullopt},
  };
  for (const auto& c : cases) {
    {
      // The pending update is cleared before each row so pending() reflects only this row. The
      // lock's scope closes before check(), which takes the same mutex.
      const std::lock_guard lock(launcher->pending_launcher_update.mutex);
      launcher->pending_launcher_update.value.reset();
    }
    site.on(feed_path, c.answer);
    const auto offered = check();
    EXPECT_EQ(offered, c.offered) << c.name;
    // A check that offers nothing must also leave nothing pending.
    EXPECT_EQ(pending().has_value(), c.offered.has_value()) << c.name;
  }
}

TEST_F(LauncherUpdateCommands, CheckAsksTheFeedAsTheUpdaterAndKeepsTheUpdate) {
  // When both entries exist, the -nsis one is kept. The single request asks for JSON with an
  // updater User-Agent carrying the running version. The pending update keeps a copy of the
  // settings whose endpoints hold exactly the resolved feed URL. Missing notes serialise as null.
  site.on(feed_path, feed(R"("version": "0.2.2", "platforms": {
      "windows-x86_64": {"url": "https://cdn.example/general.exe", "signature": "general"},
      "windows-x86_64-nsis": {"url": "https://cdn.example/nsis.exe", "signature": "nsis"}})"));
  const auto offered = check();
  ASSERT_TRUE(offered.has_value());
  EXPECT_EQ(to_json(*offered).dump(), R"({"version":"0.2.2","current":"0.2.1","notes":null})");

  const auto requests = site.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, feed_path);
  EXPECT_EQ(requests[0].header("Accept"), "application/json");
  EXPECT_EQ(requests[0].header("User-Agent"), "tidewell-updater/0.2.1");

  const auto update = pending();
  ASSERT_TRUE(update.has_value());
  EXPECT_EQ(update->package_url.text(), "https://cdn.example/nsis.exe");
  EXPECT_EQ(update->signature, "nsis");
  EXPECT_EQ(update->settings.pubkey, settings.pubkey);
  EXPECT_EQ(update->settings.endpoints, std::vector<std::string>{site.url(feed_path)});
}

TEST_F(LauncherUpdateCommands, ApplyBeforeAnyCheckRejects) {
  // Apply rejects when nothing is pending, even after a check has run and found nothing (204).
  EXPECT_EQ(apply(), "no launcher update has been checked for yet");
  site.on(feed_path, test::Answer::status_only(204));
  EXPECT_EQ(check(), std::nullopt);
  EXPECT_EQ(apply(), "no launcher update has been checked for yet");
}

// A shell script stands in for the installer: it writes its own path and its
// arguments into `report`, one a line.
std::string installer_script(const fs::path& report) {
  // The script writes to report.part and then renames it, so wait_for_lines never reads a
  // half-written report. The path sits in single quotes, so it must not contain one.
  return "#!/bin/sh\n{ printf '%s\\n' \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
         report.string() + ".part' && mv '" + report.string() + ".part' '" + report.string() + "'\n";
}

std::vector<std::string> wait_for_lines(const fs::path& file) {
  // Polls every 5 ms for up to 20 s. After the deadline it reads whatever is there, so a missing
  // report gives an empty vector and the caller's size check fails.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<DownloadProgress> progress_events(const std::vector<Event>& events) {
  std::vector<DownloadProgress> progress;
  // Each recorded event must be a progress event. Comparing the payload with its re-serialised
  // form checks its exact layout, so extra fields or another key order would fail.
  for (const auto& event : events) {
    EXPECT_EQ(event.name, "launcher://progress");
    const auto json = nlohmann::json::parse(event.payload);
    EXPECT_EQ(event.payload, to_json(DownloadProgress{json["done"], json["total"]}).dump());
    progress.push_back({json["done"], json["total"]});
  }
  return progress;
}

TEST_F(LauncherUpdateCommands, ApplyInstallsTheEarlierUpdateAfterACheckFindsNothing) {
  // An update found by an earlier check stays pending when a later check answers 204, and apply
  // still installs it. The package is served in 16-byte pieces 5 ms apart so several progress
  // events appear. The report is polled because the installer keeps running on its own after apply
  // has ended with "exit 0".
  test::TempDir work;
  const fs::path report = work.path() / "installer-ran";
  const std::string script = installer_script(report);
  publish("0.2.2", key.sign(script));
  ASSERT_TRUE(check().has_value());
  site.on(feed_path, test::Answer::status_only(204));
  EXPECT_EQ(check(), std::nullopt);

  test::Answer package = test::Answer::ok(script);
  package.piece_size = 16;
  package.piece_delay = std::chrono::milliseconds(5);
  site.on(package_path, package);
  EXPECT_EQ(apply(), "exit 0");

  const auto lines = wait_for_lines(report);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "/P");
  const fs::path installer = lines[0];
  // The installer sits in a fresh folder named with the checked prefix, and the test removes that
  // folder itself.
  EXPECT_TRUE(installer.parent_path().filename().string().starts_with("tidewell-update-")) << installer;
  fs::remove_all(installer.parent_path());

  // The download is the last request the site saw. It asks for octet-stream with the same updater
  // User-Agent as the feed.
  const auto download = site.requests().back();
  EXPECT_EQ(download.target, package_path);
  EXPECT_EQ(download.header("Accept"), "application/octet-stream");
  EXPECT_EQ(download.header("User-Agent"), "tidewell-updater/0.2.1");

  const auto progress = progress_events(app.sink.events());
  ASSERT_GE(progress.size(), 2u);
  // With a known length, total equals the package size on every event, done strictly increases,
  // and the last event reports all bytes.
  for (std::size_t i = 0; i < progress.size(); ++i) {
    EXPECT_EQ(progress[i].total, script.size());
    if (i > 0) {
      EXPECT_GT(progress[i].done, progress[i - 1].done);
    }
  }
  EXPECT_EQ(progress.back().done, script.size());
}

TEST_F(LauncherUpdateCommands, ProgressWithoutContentLengthHasTotalZero) {
  // An installer that cannot start here still downloads and verifies.
  const std::string exe = std::string("MZ\x90\0", 4) + std::string(5000, 'x');
  publish("0.2.2", key.sign(exe));
  ASSERT_TRUE(check().has_value());
  for (const auto framing : {test::Answer::Framing::chunked, test::Answer::Framing::close}) {
    test::Answer package = test::Answer::ok(exe);
    package.framing = framing;
    package.piece_size = 1000;
    package.piece_delay = std::chrono::milliseconds(5);
    site.on(package_path, package);
    const std::size_t before = app.sink.events().size();
    EXPECT_EQ(apply(),
              "the launcher update could not be installed: could not start the installer: "
              "Exec format error (os error 8)");

    const auto events = app.sink.events();
    const auto progress = progress_events({events.begin() + static_cast<std::ptrdiff_t>(before), events.end()});
    ASSERT_GE(progress.size(), 2u);
    for (std::size_t i = 0; i < progress.size(); ++i) {
      EXPECT_EQ(progress[i].total, 0u);
      if (i > 0) {
        EXPECT_GT(progress[i].done, progress[i - 1].done);
      }
    }
    EXPECT_EQ(progress.back().done, exe.size());
  }
}

TEST_F(LauncherUpdateCommands, ApplyFailuresKeepThePendingUpdate) {
  // Each failure leaves the pending update in place, shown by its signature still matching the
  // published one. The failures cover another key, a tampered package, an undecodable signature, a
  // 404, a redirect to plain http on another host, and signed bytes that are no installer. Every
  // rejection text starts with the same "could not be installed" prefix followed by the underlying
  // error.
  const test::SigningKey other{keys.path(), "other"};
  const std::string script = "#!/bin/sh\nexit 0\n";
  struct Case {
    std::string name;
    std::string signature;
    test::Answer package;
    std::string rejection;
  };
  const std::vector<Case> cases = {
      {"another key", other.sign(script), test::Answer::ok(script),
       "the launcher update could not be installed: the update was signed with another key"},
      {"tampered package", key.sign(script), test::Answer::ok(script + "rm -rf ~\n"),
       "the launcher update could not be installed: the update signature does not match the package"},
      {"undecodable signature", "c2ln", test::Answer::ok(script),
       "the launcher update could not be installed: the update signature could not be decoded"},
      {"missing package", key.sign(script), test::Answer::status_only(404),
       "the launcher update could not be installed: Download request failed with status: `404 Not Found`"},
      {"redirect to plain http elsewhere", key.sign(script),
       test::Answer::redirect(302, "http://runeharbor.example/setup.exe"),
       "the launcher update could not be installed: error following redirect for url (" + site.url(package_path) + ")"},
      {"not an installer", key.sign("hello"), test::Answer::ok("hello"),
       "the launcher update could not be installed: the update package is not an installer"},
  };
  for (const auto& c : cases) {
    publish("0.2.2", c.signature);
    ASSERT_TRUE(check().has_value()) << c.name;
    site.on(package_path, c.package);
    EXPECT_EQ(apply(), c.rejection) << c.name;
    const auto update = pending();
    ASSERT_TRUE(update.has_value()) << c.name;
    EXPECT_EQ(update->signature, c.signature) << c.name;
  }
}

TEST_F(LauncherUpdateCommands, ApplyReportsABrokenDownload) {
  // The script is 17 bytes plus 4000 padding characters, 4017 in all. The site drops the
  // connection after 1000 of them, so the body read fails and the pending update is kept.
  const std::string script = "#!/bin/sh\nexit 0\n" + std::string(4000, '#');
  publish("0.2.2", key.sign(script));
  ASSERT_TRUE(check().has_value());
  test::Answer package = test::Answer::ok(script);
  package.drop_after = 1000;
  site.on(package_path, package);
  EXPECT_EQ(apply(), "the launcher update could not be installed: error reading response body for url (" +
                         site.url(package_path) + ")");
  EXPECT_TRUE(pending().has_value());
}

}  // namespace
}  // namespace tidewell
