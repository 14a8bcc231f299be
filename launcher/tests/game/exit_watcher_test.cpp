#include "game/exit_watcher.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "game/fake_game.hpp"
#include "game/game_exit.hpp"
#include "game/running_game.hpp"

namespace tidewell {
namespace {

using test::FakeGame;
using namespace std::chrono_literals;

using Events = std::vector<std::pair<std::string, std::string>>;

// A normal exit reports its code, and an abort reports the negated signal number, -6. A zero exit
// gets an empty tail even when the script printed a line. Lines from both output streams are
// joined with "\n", and quotes come out JSON-escaped.
TEST(WatchGameExit, ReportsTheEndOnceWithTheCodeAndTheLogTail) {
  struct Case {
    std::initializer_list<std::string_view> script;
    const char* payload;
  };
  const Case cases[] = {
      {{"wait release", "out all is well", "exit 0"}, R"({"code":0,"logTail":""})"},
      {{"wait release", "out loading", "err lost the device", "exit 1"},
       R"({"code":1,"logTail":"loading\nlost the device"})"},
      {{"wait release", "exit 1"}, R"({"code":1,"logTail":""})"},
      {{"wait release", "out \"quoted\"", "abort"}, R"({"code":-6,"logTail":"\"quoted\""})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    FakeGame game;
    game.install();
    game.script(c.script);
    ASSERT_TRUE(game.launch().has_value());
    // The release comes after launch returns, so the start watch is over before the client can
    // exit.
    game.release();

    test::FakeApp app;
    watch_game_exit(app, game.slot, 5ms);
    EXPECT_EQ(app.sink.events(), (Events{{"game://exited", c.payload}}));
    // Both fields are cleared, so a later watcher or take finds nothing to report.
    EXPECT_FALSE(game.slot->value.process.has_value());
    EXPECT_FALSE(game.slot->value.exit.has_value());
  }
}

// The test's own pid is no child, so its status cannot be read and the code is null. The tail
// still comes from log_path when that file exists, and is empty for a missing file or no path.
TEST(WatchGameExit, AnEndWhoseStatusCannotBeReadHasANullCode) {
  struct Case {
    std::optional<std::filesystem::path> log;
    const char* payload;
  };
  test::TempDir dir;
  test::write_bytes(dir.path() / "qvclient.log", "fatal: out of memory\n");
  const Case cases[] = {
      {dir.path() / "qvclient.log", R"({"code":null,"logTail":"fatal: out of memory"})"},
      {dir.path() / "missing.log", R"({"code":null,"logTail":""})"},
      {std::nullopt, R"({"code":null,"logTail":""})"},
  };
  for (const auto& c : cases) {
    auto slot = std::make_shared<Guarded<GameSlot>>();
    slot->value.process = ::getpid();  // not a child of ours: its status cannot be read
    slot->value.log_path = c.log;
    test::FakeApp app;
    watch_game_exit(app, slot, 1ms);
    EXPECT_EQ(app.sink.events(), (Events{{"game://exited", c.payload}}));
    EXPECT_FALSE(slot->value.process.has_value());
  }
}

// With neither a process nor a recorded exit the watch returns at once and emits nothing.
TEST(WatchGameExit, AnEmptySlotEndsTheWatchWithoutAnEvent) {
  auto slot = std::make_shared<Guarded<GameSlot>>();
  slot->value.log_path = "/nowhere/qvclient.log";
  test::FakeApp app;
  watch_game_exit(app, slot, 1ms);
  EXPECT_TRUE(app.sink.events().empty());
}

TEST(WatchGameExit, TwoWatchersReportOneEndOnce) {
  FakeGame game;
  game.install();
  game.script({"wait release", "exit 2"});
  ASSERT_TRUE(game.launch().has_value());

  test::FakeApp app;
  // Both watchers poll the same slot at once; the assertion below requires a single event between
  // them.
  std::thread first(watch_game_exit, std::ref(app), game.slot, 1ms);
  std::thread second(watch_game_exit, std::ref(app), game.slot, 1ms);
  game.release();
  first.join();
  second.join();
  EXPECT_EQ(app.sink.events(), (Events{{"game://exited", R"({"code":2,"logTail":""})"}}));
}

// The exception from emit does not escape watch_game_exit, and the test goes on to count one call.
// The recorded exit is cleared anyway, so the end is not reported again.
TEST(WatchGameExit, AFailedEmitIsNotRetried) {
  struct ThrowingSink final : EventSink {
    int calls = 0;
    void emit(std::string_view, std::string) override {
      ++calls;
      throw std::runtime_error("the window is gone");
    }
  };
  struct App final : AppHandle {
    test::NoBrowser browser;
    ThrowingSink sink;
    BrowserOpener& opener() override { return browser; }
    EventSink& events() override { return sink; }
    [[noreturn]] void exit(int) override { std::abort(); }
  } app;
  auto slot = std::make_shared<Guarded<GameSlot>>();
  // An exit already recorded with no process is reported on the first poll.
  slot->value.exit = GameExitStatus{3};
  watch_game_exit(app, slot, 1ms);
  EXPECT_EQ(app.sink.calls, 1);
  EXPECT_FALSE(slot->value.exit.has_value());
}

// A recorded exit alone does not count as running. The first take returns the code and, for a
// non-zero or unknown code, the trimmed log tail; the second take returns nothing. log_path is
// never cleared.
TEST(TakeGameExit, TakesTheRecordedEndOnce) {
  test::TempDir dir;
  test::write_bytes(dir.path() / "qvclient.log", "last words\n");
  struct Case {
    GameExitStatus status;
    GameExit taken;
  };
  const Case cases[] = {
      {GameExitStatus{0}, {0, ""}},
      {GameExitStatus{-1073741819}, {-1073741819, "last words"}},
      {GameExitStatus{UnknownExitCode{}}, {std::nullopt, "last words"}},
  };
  for (const auto& c : cases) {
    Guarded<GameSlot> slot;
    slot.value.exit = c.status;
    slot.value.log_path = dir.path() / "qvclient.log";
    EXPECT_FALSE(game_running(slot));
    EXPECT_EQ(take_game_exit(slot), c.taken);
    EXPECT_EQ(take_game_exit(slot), std::nullopt);
    EXPECT_EQ(slot.value.log_path, dir.path() / "qvclient.log");
  }
}

}  // namespace
}  // namespace tidewell
