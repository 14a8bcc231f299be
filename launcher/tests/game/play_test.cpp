/*
 * Tests play, which refuses during an update, takes the client and realm from the install state,
 * starts the game and leaves its end to a watcher that emits an event to the app. Each test points
 * a fresh launcher at a FakeGame's folder and slot, and failed starts must emit nothing.
 */
#include "game/play.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "game/fake_game.hpp"
#include "patch/install_state.hpp"

namespace tidewell {
namespace {

using test::FakeGame;
using namespace std::chrono_literals;

using Events = std::vector<std::pair<std::string, std::string>>;

constexpr PlayTiming quick{FakeGame::quick_watch, 5ms};

// A launcher whose install folder and game slot are the fake game's.
std::unique_ptr<Launcher> launcher_for(const FakeGame& game) {
  ::unsetenv("TIDEWELL_LAUNCHER_SITE");
  auto created = Launcher::create();
  if (!created) throw std::runtime_error(created.error());
  (*created)->install_root = game.root();
  (*created)->game_slot = game.slot;
  return std::move(*created);
}

// play hands the app to a detached watcher, which may outlive the test's
// scope (as the shell's app outlives every thread): never freed.
test::FakeApp& lasting_app() { return *new test::FakeApp; }

// Writes the install state that play reads. ASSERT_TRUE here ends only this helper, not the
// calling test.
void remember(const FakeGame& game, std::optional<std::string> client, std::optional<RealmEndpoint> realm) {
  InstallState state;
  state.client = std::move(client);
  state.realm = std::move(realm);
  ASSERT_TRUE(write_install_state(game.root(), state).has_value());
}

TEST(Play, RefusesWhileAnUpdateIsBeingInstalled) {
  FakeGame game;
  game.install();
  game.script({"wait release"});
  const auto launcher = launcher_for(game);
  launcher->update_in_progress = true;
  test::FakeApp& app = lasting_app();

  const auto played = play(app, *launcher, quick);
  ASSERT_FALSE(played.has_value());
  EXPECT_EQ(played.error(),
            (CommandError{"updating", "an update is being installed; wait for it to finish", std::nullopt}));
  EXPECT_FALSE(game.slot->value.process.has_value());
  // The refusal comes before any preparation, so not even the Log folder exists.
  EXPECT_FALSE(std::filesystem::exists(game.root() / "Log"));
}

TEST(Play, StartsTheClientAndRealmTheInstallStateNames) {
  struct Case {
    std::optional<std::string> client;
    std::optional<RealmEndpoint> realm;
    std::vector<std::string> server_arguments;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, {}},
      {"bin\\game.exe", std::nullopt, {}},
      {"bin/game.exe", RealmEndpoint{"na.runeharbor.example", 443}, {"arg --server", "arg na.runeharbor.example:443"}},
  };
  for (const auto& c : cases) {
    FakeGame game;
    game.install(c.client ? "bin/game.exe" : "qvclient.exe");
    game.script({"report report.txt", "wait release"});
    // config.ini names another server, yet only the install state's realm reaches the command
    // line. A null client means qvclient.exe, and a backslash in the client name acts as a folder
    // separator.
    test::write_bytes(game.root() / "config.ini", "[SERVER]\nIP=10.9.9.9\nPORT=9999\n");
    remember(game, c.client, c.realm);
    const auto launcher = launcher_for(game);
    test::FakeApp& app = lasting_app();

    ASSERT_TRUE(play(app, *launcher, quick).has_value());
    ASSERT_TRUE(test::eventually([&] { return !game.report("report.txt").empty(); }));
    std::vector<std::string> arguments{"arg --client", "arg " + game.root().string()};
    arguments.insert(arguments.end(), c.server_arguments.begin(), c.server_arguments.end());
    auto report = game.report("report.txt");
    // Cut to the argument lines, dropping the cwd and descriptor lines that follow.
    report.resize(arguments.size());
    EXPECT_EQ(report, arguments);
  }
}

TEST(Play, RejectsWithTheLaunchErrorsCode) {
  FakeGame game;
  game.install();
  game.script({"out", "out  the device was lost ", "exit 1"});
  const auto launcher = launcher_for(game);
  test::FakeApp& app = lasting_app();

  // An empty client name is refused as not installed, so the message starts with the empty name.
  remember(game, "", std::nullopt);
  EXPECT_EQ(play(app, *launcher, quick).error(),
            (CommandError{"not_installed", " is not in the install directory yet", std::nullopt}));

  remember(game, std::nullopt, std::nullopt);
  const PlayTiming patient{FakeGame::patient_watch, 5ms};
  EXPECT_EQ(
      play(app, *launcher, patient).error(),
      (CommandError{"died_immediately", "the game started and closed straight away (exit 1)", "the device was lost"}));
  // The blank first line and the spaces around the second were trimmed from the detail. The sleep
  // gives a stray event time to arrive.
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(app.sink.events().empty());
}

TEST(Play, AStartedGamesEndReachesThePage) {
  FakeGame game;
  game.install();
  game.script({"wait release", "out saving", "out goodbye", "exit 2"});
  const auto launcher = launcher_for(game);
  test::FakeApp& app = lasting_app();

  ASSERT_TRUE(play(app, *launcher, quick).has_value());
  EXPECT_EQ(play(app, *launcher, quick).error().code, "already_running");
  EXPECT_TRUE(app.sink.events().empty());

  game.release();
  ASSERT_TRUE(test::eventually([&] { return !app.sink.events().empty(); }));
  // Waits a little longer so that a duplicate event would show up.
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(app.sink.events(), (Events{{"game://exited", R"({"code":2,"logTail":"saving\ngoodbye"})"}}));
}

}  // namespace
}  // namespace tidewell
