/*
 * Exercises launch_game through the FakeGame harness, which installs the fake client, gives it a
 * script and reads back the report the client writes. The tests pin what the child gets: its
 * arguments, its working folder, its descriptors and a fresh log on both output streams. They also
 * pin what the shared game slot holds after a success and after each kind of failure. Refusals
 * must leave the log and the slot untouched, and a client that ends during the watch comes back as
 * DiedImmediately with its code and log tail.
 */
#include "game/launch_game.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "game/fake_game.hpp"
#include "game/running_game.hpp"

namespace tidewell {
namespace {

using test::FakeGame;

TEST(LaunchGame, StartsTheClientWithItsCommandLineAndItsLog) {
  struct Case {
    std::optional<RealmEndpoint> realm;
    std::vector<std::string> server_arguments;
  };
  const Case cases[] = {
      {std::nullopt, {}},
      {RealmEndpoint{"eu-1.runeharbor.example", 7001}, {"arg --server", "arg eu-1.runeharbor.example:7001"}},
      {RealmEndpoint{"10.0.0.2", 80}, {"arg --server", "arg 10.0.0.2:80"}},
  };
  for (const auto& c : cases) {
    FakeGame game;
    game.install("bin/qvclient.exe");
    game.script({"report report.txt", "out to standard output", "err to standard error", "wait release"});
    test::write_bytes(game.log(), "the previous run's log\n");

    const int inheritable = ::open("/dev/null", O_RDONLY);  // no close-on-exec: must still stay behind
    ASSERT_TRUE(game.launch("bin/qvclient.exe", c.realm).has_value());
    ::close(inheritable);
    // The client runs concurrently with the test. Its script writes the report before the standard
    // error line, so once that line is in the log the report is complete.
    ASSERT_TRUE(test::eventually([&] { return test::read_bytes(game.log()).ends_with("to standard error\n"); }));

    const std::string root = game.root().string();
    const std::string log = game.log().string();
    std::vector<std::string> expected{"arg --client", "arg " + root};
    expected.insert(expected.end(), c.server_arguments.begin(), c.server_arguments.end());
    // Only descriptors 0 to 2 may reach the child: input from /dev/null, and output and error both
    // on the log file.
    expected.insert(expected.end(), {"cwd " + root, "fd 0 /dev/null", "fd 1 " + log, "fd 2 " + log});
    EXPECT_EQ(game.report("report.txt"), expected);
    EXPECT_EQ(test::read_bytes(game.log()), "to standard output\nto standard error\n");

    // The slot is read under its mutex because the watcher shares it. The client still waits for
    // the release, so a process is recorded and no exit yet.
    std::lock_guard lock(game.slot->mutex);
    EXPECT_TRUE(game.slot->value.process.has_value());
    EXPECT_FALSE(game.slot->value.exit.has_value());
    EXPECT_EQ(game.slot->value.log_path, game.log());
  }
}

// "." is resolved against the working folder at launch time, so the report must show the absolute
// root. The working folder is restored right after the call. Three report lines cover both
// arguments and the cwd line.
TEST(LaunchGame, ARelativeInstallFolderIsMadeAbsolute) {
  FakeGame game;
  game.install();
  game.script({"report report.txt", "wait release"});
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(game.root());
  const auto launched = launch_game(*game.slot, ".", "qvclient.exe", std::nullopt, FakeGame::quick_watch);
  std::filesystem::current_path(before);

  ASSERT_TRUE(launched.has_value());
  ASSERT_TRUE(test::eventually([&] { return game.report("report.txt").size() >= 3; }));
  const auto report = game.report("report.txt");
  const std::string root = game.root().string();
  EXPECT_EQ(report[0], "arg --client");
  EXPECT_EQ(report[1], "arg " + root);
  EXPECT_EQ(report[2], "cwd " + root);
  EXPECT_EQ(game.slot->value.log_path, game.root() / "Log" / "qvclient.log");
}

TEST(LaunchGame, AnExecutableOutsideTheInstallFolderOrMissingIsNotInstalled) {
  FakeGame game;
  game.install();
  game.install("Data/qvclient.exe");
  std::filesystem::copy_file(TIDEWELL_FAKE_GAME_CLIENT, game.root().parent_path() / "outside.exe");
  test::write_bytes(game.log(), "kept\n");

  const std::string absolute = (game.root() / "qvclient.exe").string();
  // Each name is refused: empty, a folder, a missing file, an absolute path even into the root, a
  // climb out to a real executable, and parent steps that lead back inside, with either slash.
  for (const std::string& executable : std::vector<std::string>{"", "Data", "missing.exe", absolute, "../outside.exe",
                                                                "Data/../qvclient.exe", "Data\\..\\qvclient.exe"}) {
    SCOPED_TRACE(executable);
    const auto launched = game.launch(executable);
    ASSERT_FALSE(launched.has_value());
    const auto* error = std::get_if<LaunchError::NotInstalled>(&launched.error().kind);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->executable, executable);
    EXPECT_EQ(launch_error_to_command_error(launched.error()),
              (CommandError{"not_installed", executable + " is not in the install directory yet", std::nullopt}));
  }
  // Nothing was prepared: the log still says "kept" and no process is recorded.
  EXPECT_EQ(test::read_bytes(game.log()), "kept\n");
  EXPECT_FALSE(game.slot->value.process.has_value());
}

TEST(LaunchGame, ASecondStartWhileTheGameRunsIsRefused) {
  FakeGame game;
  game.install();
  game.script({"out first", "wait release"});
  ASSERT_TRUE(game.launch().has_value());
  const auto first = game.slot->value.process;

  const auto again = game.launch();
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(launch_error_to_command_error(again.error()),
            (CommandError{"already_running", "the game is already running", std::nullopt}));
  // The first process stays in the slot. The log holds only the first run's output, so the refused
  // start did not truncate it.
  EXPECT_EQ(game.slot->value.process, first);
  EXPECT_TRUE(test::eventually([&] { return test::read_bytes(game.log()) == "first\n"; }));
}

TEST(LaunchGame, AGameThatEndsDuringTheWatchDiedImmediately) {
  struct Case {
    std::initializer_list<std::string_view> script;
    std::int32_t code;
    std::string tail;
  };
  const Case cases[] = {
      {{"out loading", "out ready", "exit 0"}, 0, "loading\nready"},
      {{"err  no display found \t", "exit 3"}, 3, "no display found"},
      {{"exit 7"}, 7, ""},
      {{"out crashing", "abort"}, -SIGABRT, "crashing"},
  };
  // Each client ends on its own, and launch returns on that end within 5 seconds. An abort gives
  // the negative signal number. The tail is trimmed: " no display found \t" becomes "no display
  // found". An empty log gives no detail.
  for (const auto& c : cases) {
    FakeGame game;
    game.install();
    game.script(c.script);
    // A log path from an earlier run, which a failed start must not replace.
    game.slot->value.log_path = "/earlier/Log/qvclient.log";

    const auto started = std::chrono::steady_clock::now();
    const auto launched = game.launch("qvclient.exe", std::nullopt, FakeGame::patient_watch);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

    ASSERT_FALSE(launched.has_value());
    const auto* died = std::get_if<LaunchError::DiedImmediately>(&launched.error().kind);
    ASSERT_NE(died, nullptr);
    EXPECT_EQ(died->code, c.code);
    EXPECT_EQ(died->log_tail, c.tail);
    const auto error = launch_error_to_command_error(launched.error());
    EXPECT_EQ(error.code, "died_immediately");
    EXPECT_EQ(error.message, "the game started and closed straight away (exit " + std::to_string(c.code) + ")");
    EXPECT_EQ(error.detail, c.tail.empty() ? std::nullopt : std::optional(c.tail));

    EXPECT_FALSE(game.slot->value.process.has_value());
    EXPECT_FALSE(game.slot->value.exit.has_value());
    EXPECT_EQ(game.slot->value.log_path, "/earlier/Log/qvclient.log");
  }
}

TEST(LaunchGame, FailuresToPrepareOrStartAreSpawnErrors) {
  {
    // The file cannot be executed and fails with EACCES, yet the old log is already emptied, so
    // the log is prepared before the start. The second block fails during preparation, and that is
    // also a Spawn error.
    FakeGame game;
    test::write_bytes(game.root() / "qvclient.exe", "not a program");
    test::write_bytes(game.log(), "the previous run's log\n");
    const auto launched = game.launch();
    ASSERT_FALSE(launched.has_value());
    EXPECT_EQ(launch_error_to_command_error(launched.error()),
              CommandError::error("could not start the game: Permission denied (os error 13)"));
    EXPECT_EQ(test::read_bytes(game.log()), "");
  }
  {
    FakeGame game;
    game.install();
    test::write_bytes(game.root() / "Log", "a file where the log folder belongs");
    const auto launched = game.launch();
    ASSERT_FALSE(launched.has_value());
    ASSERT_NE(std::get_if<LaunchError::Spawn>(&launched.error().kind), nullptr);
    EXPECT_TRUE(launch_error_text(launched.error()).starts_with("could not start the game: "));
  }
}

TEST(LaunchGame, AStartAfterAnEndClearsTheUnreportedEnd) {
  FakeGame game;
  game.install();
  game.script({"wait release", "exit 4"});
  ASSERT_TRUE(game.launch().has_value());
  game.release();
  ASSERT_TRUE(test::eventually([&] { return !game_running(*game.slot); }));
  EXPECT_EQ(game.slot->value.exit, GameExitStatus{4});

  // Without removing the release file, the second client would go straight on to its exit.
  std::filesystem::remove(game.root() / "release");
  ASSERT_TRUE(game.launch().has_value());
  EXPECT_TRUE(game.slot->value.process.has_value());
  EXPECT_FALSE(game.slot->value.exit.has_value());
}

}  // namespace
}  // namespace tidewell
