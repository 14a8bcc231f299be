/*
 * Tests for CommandTable, which maps a command name and JSON argument text to a command and
 * delivers its one answer through a Reply. The fixture points a Launcher at a local fake site and
 * a temporary install directory through environment variables. It builds two tables over that
 * launcher: one runs tasks on a thread pool, the other queues them in HeldTasks until the test
 * runs them. The tests cover exact name matching, which commands answer inline and which as tasks,
 * exact rejection texts, answer forms, concurrent calls, and survival after a task throws.
 */
#include "commands/command_table.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/task_runtime_pool.hpp"
#include "support/fake_site.hpp"
#include "support/temp_dir.hpp"

namespace tidewell {
namespace {

using namespace std::chrono_literals;

// Records the one answer of a call and who gave it.
class RecordingReply final : public Reply {
 public:
  // resolved tells resolve from reject. thread records who answered, so tests can tell a worker
  // thread from the caller.
  struct Answer {
    bool resolved = false;
    std::string json;
    std::thread::id thread;
  };

  void resolve(std::string result_json) override { record({true, std::move(result_json), std::this_thread::get_id()}); }
  void reject(std::string rejection_json) override {
    record({false, std::move(rejection_json), std::this_thread::get_id()});
  }

  // A snapshot taken without waiting; it stays empty until the first answer.
  std::optional<Answer> answer() const {
    const std::lock_guard lock(mutex_);
    return answer_;
  }
  // Counts every answer, so a second answer shows as 2 even though only the first is kept.
  int answer_count() const {
    const std::lock_guard lock(mutex_);
    return count_;
  }
  // The answer once given; none when it has not come within a generous
  // time-out (a call that is never answered).
  std::optional<Answer> wait(std::chrono::milliseconds limit = 10s) const {
    std::unique_lock lock(mutex_);
    // The predicate makes the wait return at the first answer or at the time-out. After a
    // time-out, answer_ is still empty.
    answered_.wait_for(lock, limit, [this] { return count_ > 0; });
    return answer_;
  }

 private:
  void record(Answer answer) {
    {
      const std::lock_guard lock(mutex_);
      // Only the first answer is stored; later ones just raise the count, which exposes a double
      // answer.
      if (count_++ == 0) answer_ = std::move(answer);
    }
    // Notifies after releasing the lock, so woken waiters do not block on it again.
    answered_.notify_all();
  }

  // Mutable so the const readers can lock and wait.
  mutable std::mutex mutex_;
  mutable std::condition_variable answered_;
  std::optional<Answer> answer_;
  int count_ = 0;
};

// Records each URL a command asks to open and always succeeds, so tests can see which pages would
// open.
class RecordingOpener final : public BrowserOpener {
 public:
  std::expected<void, std::string> open(std::string_view url) override {
    opened.emplace_back(url);
    return {};
  }
  std::vector<std::string> opened;
};

class NullEvents final : public EventSink {
 public:
  void emit(std::string_view, std::string) override {}
};

class FakeApp final : public AppHandle {
 public:
  BrowserOpener& opener() override { return opener_; }
  EventSink& events() override { return events_; }
  // Any command that exits the app aborts the whole test run.
  [[noreturn]] void exit(int) override { std::abort(); }

  RecordingOpener opener_;
  NullEvents events_;
};

// Holds spawned tasks until the test runs them.
class HeldTasks final : public TaskRuntime {
 public:
  // Queues the task instead of running it; the test later pops it and runs it on its own thread.
  void spawn(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  std::deque<std::function<void()>> tasks;
};

// The JSON string form of text, which is how a text rejection is sent.
std::string quoted(const std::string& text) { return nlohmann::json(text).dump(); }

class CommandTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TIDEWELL_LAUNCHER_DEV", "", 1);
    ::setenv("TIDEWELL_LAUNCHER_SITE", site.url("/").c_str(), 1);
    ::setenv("TIDEWELL_LAUNCHER_INSTALL", install.path().c_str(), 1);
    auto created = Launcher::create();
    ASSERT_TRUE(created.has_value()) << created.error();
    launcher = std::move(*created);
    // Both tables share one Launcher and one app; only their task runtimes differ.
    table.emplace(*launcher, app, runtime);
    held_table.emplace(*launcher, app, held);
  }

  // Calls a command and waits for its answer, wherever it runs.
  RecordingReply::Answer call(std::string_view command, std::string_view args = "{}") {
    // Shared because a task may keep the reply after invoke returns.
    auto reply = std::make_shared<RecordingReply>();
    EXPECT_TRUE(table->invoke(command, args, reply)) << command;
    auto answer = reply->wait();
    EXPECT_TRUE(answer.has_value()) << command << " was not answered";
    // On a time-out this returns an empty, unresolved Answer, so later expectations fail instead
    // of crashing.
    return answer.value_or(RecordingReply::Answer{});
  }

  // Declaration order matters: the tables are destroyed first, then the runtimes, launcher,
  // install directory and site that they use.
  test::FakeSite site;
  test::TempDir install;
  std::unique_ptr<Launcher> launcher;
  FakeApp app;
  ThreadPoolTaskRuntime runtime;
  HeldTasks held;
  std::optional<CommandTable> table;
  std::optional<CommandTable> held_table;  // its tasks wait in `held`
};

TEST_F(CommandTableTest, NamesMatchByteForByte) {
  // Names that differ by case, spacing, a trailing newline, a prefix, a suffix, a hyphen or camel
  // case, plus empty and made-up names, are all unknown.
  for (const char* name :
       {"Play", "play ", " bootstrap", "BOOTSTRAP", "bootstrap\n", "fetch", "fetch_newsx", "fetch_new", "",
        "read-settings", "Command", "apply update", "check_launcher_update_", "applyLauncherUpdate"}) {
    auto reply = std::make_shared<RecordingReply>();
    // An unknown name returns false, gives no answer and spawns no task.
    EXPECT_FALSE(table->invoke(name, "{}", reply)) << '"' << name << '"';
    EXPECT_EQ(reply->answer_count(), 0) << name;
  }
  EXPECT_TRUE(held.tasks.empty());
}

TEST_F(CommandTableTest, CommandsRunOnTheCallerOrAsTasks) {
  const struct {
    const char* name;
    bool on_caller;
  } commands[] = {
      {"play", true},
      {"bootstrap", true},
      {"open_article", true},
      {"read_settings", true},
      {"open_external", true},
      {"write_settings", true},
      {"open_patch_notes", true},
      {"fetch_news", false},
      {"fetch_realms", false},
      {"check_update", false},
      {"select_realm", false},
      {"fetch_patch_notes", false},
      {"apply_update", false},
      {"check_launcher_update", false},
      {"apply_launcher_update", false},
  };
  for (const auto& command : commands) {
    held.tasks.clear();
    auto reply = std::make_shared<RecordingReply>();
    // No arguments: every command that takes one rejects, from where it runs.
    ASSERT_TRUE(held_table->invoke(command.name, "{}", reply)) << command.name;
    if (command.on_caller) {
      // An inline command has already answered by the time invoke returns.
      EXPECT_EQ(reply->answer_count(), 1) << command.name << " answers before invoke returns";
      EXPECT_TRUE(held.tasks.empty()) << command.name;
      continue;
    }
    EXPECT_EQ(reply->answer_count(), 0) << command.name << " answered before its task ran";
    ASSERT_EQ(held.tasks.size(), 1u) << command.name;
    // Gives realm lookups an answer before the held task runs.
    site.on("/api/realms", test::Answer::ok("[]"));
    // Running the task on the test thread must produce exactly one answer.
    held.tasks.front()();
    EXPECT_EQ(reply->answer_count(), 1) << command.name;
  }
}

TEST_F(CommandTableTest, TasksAnswerFromAWorkerInlineCommandsFromTheCaller) {
  // The answer is the re-written record list, not the site's body: spacing is gone and every
  // optional key appears as null.
  site.on("/api/realms", test::Answer::ok(R"([{"id": 3, "name": "Tide", "host": "h.example", "port": 7000}])"));
  const auto realms = call("fetch_realms");
  EXPECT_TRUE(realms.resolved);
  EXPECT_EQ(
      realms.json,
      R"([{"id":3,"name":"Tide","tagline":null,"host":"h.example","port":7000,"status":null,"onlineCount":null}])");
  // A task command answers from a pool thread; an inline command answers from the calling thread.
  EXPECT_NE(realms.thread, std::this_thread::get_id());

  const auto settings = call("read_settings");
  EXPECT_TRUE(settings.resolved);
  // The install directory has no config.ini, so these are the default settings.
  EXPECT_EQ(settings.json, R"({"width":1024,"height":768,"windowed":false,"fullWindow":false,"sound":true})");
  EXPECT_EQ(settings.thread, std::this_thread::get_id());
}

TEST_F(CommandTableTest, LimitMustBeAnUnsigned32BitInteger) {
  // A missing key, a wrong-case key and a non-object argument all report the key as missing. Every
  // other reason uses the reader's wording for the bad value.
  const struct {
    const char* args;
    const char* reason;
  } cases[] = {
      {R"({"limit": 6.5})", "invalid type: floating point `6.5`, expected u32"},
      {R"({"limit": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"limit": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"limit": "6"})", "invalid type: string \"6\", expected u32"},
      {R"({"limit": null})", "invalid type: null, expected u32"},
      {R"({"limit": [6]})", "invalid type: sequence, expected u32"},
      {R"({})", "command fetch_news missing required key limit"},
      {R"({"Limit": 6})", "command fetch_news missing required key limit"},
      {R"([6])", "command fetch_news missing required key limit"},
  };
  for (const auto& c : cases) {
    const auto answer = call("fetch_news", c.args);
    EXPECT_FALSE(answer.resolved) << c.args;
    // Each rejection is the JSON string of the fixed prefix followed by the reason.
    EXPECT_EQ(answer.json, quoted(std::string("invalid args `limit` for command `fetch_news`: ") + c.reason)) << c.args;
  }
  // A whole number written as 1.0 is still refused as floating point.
  const auto patch_notes = call("fetch_patch_notes", R"({"limit": 1.0})");
  EXPECT_EQ(patch_notes.json,
            quoted("invalid args `limit` for command `fetch_patch_notes`: invalid type: floating point `1.0`, "
                   "expected u32"));
  // No refused limit reached the site.
  EXPECT_EQ(site.request_count(), 0u);
}

TEST_F(CommandTableTest, LimitsInRangeRunTheBodyAndExtraKeysAreIgnored) {
  site.on("/api/news", test::Answer::ok("[]"));
  site.on("/api/launcher/patch-notes", test::Answer::ok("[]"));
  for (const char* args :
       {R"({"limit": 0})", R"({"limit": 4294967295})", R"({"limit": 3, "id": "x", "more": [1, {}]})"}) {
    const auto answer = call("fetch_news", args);
    EXPECT_TRUE(answer.resolved) << args;
    EXPECT_EQ(answer.json, "[]");
  }
  EXPECT_TRUE(call("fetch_patch_notes", R"({"limit": 0})").resolved);
  std::vector<std::string> targets;
  for (const auto& request : site.requests()) targets.push_back(request.target);
  // The limit is clamped to 1..20 before it enters the query: 0 becomes 1, 4294967295 becomes 20
  // and 3 stays 3. The patch-notes limit 0 likewise becomes 1.
  EXPECT_EQ(targets, (std::vector<std::string>{"/api/news?limit=1", "/api/news?limit=20", "/api/news?limit=3",
                                               "/api/launcher/patch-notes?limit=1"}));
}

TEST_F(CommandTableTest, RealmIdMustBeASigned64BitInteger) {
  const struct {
    const char* args;
    const char* reason;
  } cases[] = {
      {R"({})", "command select_realm missing required key id"},
      {R"({"id": "7"})", "invalid type: string \"7\", expected i64"},
      {R"({"id": 1.5})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"id": 9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
  };
  for (const auto& c : cases) {
    const auto answer = call("select_realm", c.args);
    EXPECT_FALSE(answer.resolved) << c.args;
    EXPECT_EQ(answer.json, quoted(std::string("invalid args `id` for command `select_realm`: ") + c.reason)) << c.args;
  }
  EXPECT_EQ(site.request_count(), 0u);

  // In range, the body runs: the realm is looked up on the site.
  site.on("/api/realms", test::Answer::ok("[]"));
  // The smallest int64 is accepted, so the answer is not an argument error, whatever the lookup
  // returns.
  EXPECT_FALSE(call("select_realm", R"({"id": -9223372036854775808})").json.starts_with("\"invalid args"));
  // Exactly one request was made: the realm lookup.
  EXPECT_EQ(site.request_count(), 1u);
}

TEST_F(CommandTableTest, SettingsThatGameSettingsRefusesWriteNothing) {
  // Settings may be an object with all five fields or a five-element array. The reasons come from
  // the GameSettings reader.
  const struct {
    const char* args;
    const char* reason;
  } cases[] = {
      {R"({"settings": {"width": null, "height": 768, "windowed": true, "fullWindow": false, "sound": true}})",
       "invalid type: null, expected u32"},
      {R"({"settings": {"width": 800.5, "height": 768, "windowed": true, "fullWindow": false, "sound": true}})",
       "invalid type: floating point `800.5`, expected u32"},
      {R"({"settings": {"width": -800, "height": 768, "windowed": true, "fullWindow": false, "sound": true}})",
       "invalid value: integer `-800`, expected u32"},
      {R"({"settings": {"width": 800, "windowed": true, "fullWindow": false, "sound": true}})",
       "missing field `height`"},
      {R"({"settings": [800, 600, true]})", "invalid length 3, expected struct GameSettings with 5 elements"},
      {R"({"settings": null})", "invalid type: null, expected struct GameSettings"},
      {R"({"width": 800})", "command write_settings missing required key settings"},
  };
  for (const auto& c : cases) {
    const auto answer = call("write_settings", c.args);
    EXPECT_FALSE(answer.resolved) << c.args;
    EXPECT_EQ(answer.json, quoted(std::string("invalid args `settings` for command `write_settings`: ") + c.reason))
        << c.args;
  }
  // However deep the page nests a value, the answer is the reader's first
  // complaint.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_EQ(call("write_settings", R"({"settings": {"width": )" + deep + "}}").json,
            quoted("invalid args `settings` for command `write_settings`: invalid type: sequence, expected u32"));
  // Under another key, the deep value is skipped and settings is reported missing.
  EXPECT_EQ(call("write_settings", R"({"other": )" + deep + "}").json,
            quoted("invalid args `settings` for command `write_settings`: command write_settings missing required key "
                   "settings"));
  // None of the refused writes created config.ini.
  EXPECT_FALSE(std::filesystem::exists(install.path() / "config.ini"));

  // Array slots map in order to width, height, windowed, fullWindow and sound, as read_settings
  // then shows. The extra key is ignored, and success answers null.
  const auto written = call("write_settings", R"({"settings": [800, 600, true, false, false], "other": 1})");
  EXPECT_TRUE(written.resolved);
  EXPECT_EQ(written.json, "null");
  EXPECT_EQ(call("read_settings").json,
            R"({"width":800,"height":600,"windowed":true,"fullWindow":false,"sound":false})");
}

TEST_F(CommandTableTest, TextArgumentsMustBeStrings) {
  const struct {
    const char* command;
    const char* key;
  } commands[] = {{"open_article", "slug"}, {"open_external", "target"}, {"open_patch_notes", "version"}};
  for (const auto& command : commands) {
    // Builds an object whose only key holds the integer 5.
    const std::string args = std::string(R"({")") + command.key + R"(": 5})";
    EXPECT_EQ(call(command.command, args).json,
              quoted(std::string("invalid args `") + command.key + "` for command `" + command.command +
                     "`: invalid type: integer `5`, expected a string"));
    EXPECT_EQ(call(command.command).json,
              quoted(std::string("invalid args `") + command.key + "` for command `" + command.command + "`: command " +
                     command.command + " missing required key " + command.key));
  }
  // No refused argument opened a page.
  EXPECT_TRUE(app.opener_.opened.empty());
}

TEST_F(CommandTableTest, AnswerForms) {
  // Success values as JSON, no value as null.
  EXPECT_EQ(call("open_external", R"({"target": "shop"})").json, "null");
  EXPECT_EQ(call("open_article", R"({"slug": "tide-rises"})").json, "null");
  // "shop" resolves to the site's /shop and the slug to /news/<slug>, opened in call order.
  EXPECT_EQ(app.opener_.opened, (std::vector<std::string>{site.url("/shop"), site.url("/news/tide-rises")}));
  const auto started = call("bootstrap", R"({"ignored": true})");
  EXPECT_TRUE(started.resolved);
  // The origin is the site URL without its trailing slash.
  const std::string origin = site.url("/").substr(0, site.url("/").size() - 1);
  const auto expected =
      nlohmann::ordered_json{{"installRoot", install.path().string()}, {"origin", origin}, {"server", nullptr}};
  EXPECT_EQ(started.json, expected.dump());

  // A text rejection is a JSON string; a record rejection is the command
  // error object.
  const auto unknown = call("open_external", R"({"target": "tavern"})");
  EXPECT_FALSE(unknown.resolved);
  EXPECT_EQ(unknown.json, R"("unknown destination tavern")");

  const auto play = call("play");
  EXPECT_FALSE(play.resolved);
  // The empty install directory holds no game, so play rejects with the not_installed record.
  EXPECT_TRUE(play.json.starts_with(R"({"code":"not_installed","message":)")) << play.json;

  site.on("/api/launcher/manifest", test::Answer::status_only(500));
  const auto check = call("check_update");
  EXPECT_FALSE(check.resolved);
  // A 500 status becomes an error record naming that status.
  EXPECT_EQ(check.json, R"({"code":"error","message":"the server answered 500"})");
  const auto apply = call("apply_update");
  EXPECT_FALSE(apply.resolved);
  // The failed check above does not count, so apply_update still has nothing to apply.
  EXPECT_EQ(apply.json, R"({"code":"error","message":"no update has been checked for yet"})");

  // Nothing offered is null; the launcher update is never rejected.
  site.on("/api/launcher/latest", test::Answer::status_only(204));
  // A 204 from the latest-launcher route means no update is offered, answered as null.
  const auto offered = call("check_launcher_update");
  EXPECT_TRUE(offered.resolved);
  EXPECT_EQ(offered.json, "null");
  const auto installer = call("apply_launcher_update");
  EXPECT_FALSE(installer.resolved);
  // This rejection is plain text, not a record.
  EXPECT_EQ(installer.json, R"("no launcher update has been checked for yet")");
}

TEST_F(CommandTableTest, CallsMadeTogetherAreEachAnswered) {
  site.on("/api/realms", test::Answer::ok("[]"));
  std::vector<std::shared_ptr<RecordingReply>> replies;
  // Eight calls alternate between news and realms. The news route is registered only after all are
  // invoked, so news tasks may run before it exists.
  for (int i = 0; i < 8; ++i) {
    replies.push_back(std::make_shared<RecordingReply>());
    // fetch_realms ignores the limit key it is given.
    ASSERT_TRUE(table->invoke(i % 2 ? "fetch_realms" : "fetch_news", R"({"limit": 2})", replies.back()));
  }
  site.on("/api/news", test::Answer::ok("[]"));
  for (const auto& reply : replies) {
    const auto answer = reply->wait();
    ASSERT_TRUE(answer.has_value());
    // Each reply gets exactly one answer, whether success or rejection.
    EXPECT_EQ(reply->answer_count(), 1);
  }
}

// A reply whose answer path fails fatally: the task ends, nothing answers.
class FailingReply final : public Reply {
 public:
  void resolve(std::string) override { throw std::runtime_error("fatal"); }
  void reject(std::string) override { throw std::runtime_error("fatal"); }
};

TEST_F(CommandTableTest, ATaskEndedByAFatalErrorLeavesTheRuntimeGoing) {
  site.on("/api/realms", test::Answer::ok("[]"));
  // A raw task that throws must not stop the pool.
  runtime.spawn([] { throw std::logic_error("poisoned"); });
  // These replies throw on both the resolve and the reject paths.
  ASSERT_TRUE(table->invoke("fetch_realms", "{}", std::make_shared<FailingReply>()));
  ASSERT_TRUE(table->invoke("fetch_news", R"({"limit": "x"})", std::make_shared<FailingReply>()));
  // The pool must still run later tasks and answer them.
  const auto after = call("fetch_realms");
  EXPECT_TRUE(after.resolved);
  EXPECT_EQ(after.json, "[]");
}

}  // namespace
}  // namespace tidewell
