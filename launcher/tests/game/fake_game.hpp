#pragma once
// An install folder holding the fake game client, for the game runner's
// tests: what the client does is written to its script before a start.

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commands/app_handle.hpp"
#include "commands/launcher.hpp"
#include "game/launch_game.hpp"
#include "support/temp_dir.hpp"

namespace tidewell::test {

// Polls `condition` for up to ten seconds; true once it holds.
template <class Condition>
bool eventually(Condition condition) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class FakeGame {
 public:
  // The install folder's name holds a blank, so an argument split at blanks shows.
  FakeGame() : root_(temp_.path() / "Runeharbor Online") { std::filesystem::create_directories(root_); }

  // Ends a client a test left running, so none outlives the test.
  ~FakeGame() {
    std::lock_guard lock(slot->mutex);
    if (slot->value.process) {
      ::kill(*slot->value.process, SIGKILL);
      ::waitpid(*slot->value.process, nullptr, 0);
      slot->value.process.reset();  // a watcher still running must not poll a reused pid
    }
  }
  FakeGame(const FakeGame&) = delete;
  FakeGame& operator=(const FakeGame&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path log() const { return root_ / "Log" / "qvclient.log"; }

  // Copies the fake client to `relative` below the install folder.
  void install(const std::filesystem::path& relative = "qvclient.exe") const {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::filesystem::copy_file(TIDEWELL_FAKE_GAME_CLIENT, root_ / relative,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(root_ / relative, std::filesystem::perms::owner_all);
    script_folder_ = (root_ / relative).parent_path();
  }

  void script(std::initializer_list<std::string_view> lines) const {
    std::string text;
    for (auto line : lines) (text += line) += '\n';
    write_bytes(script_folder_ / "fake_game.script", text);
  }

  // Lets a client waiting on "wait release" go on.
  void release() const { write_bytes(script_folder_ / "release", ""); }

  // Lines of a report the client wrote with "report FILE".
  std::vector<std::string> report(std::string_view file) const {
    std::vector<std::string> lines;
    std::ifstream in(script_folder_ / file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::expected<void, LaunchError> launch(std::string_view executable = "qvclient.exe",
                                          const std::optional<RealmEndpoint>& realm = std::nullopt,
                                          StartWatch watch = quick_watch) {
    return launch_game(*slot, root_, executable, realm, watch);
  }

  // Long enough for a client to get going, short enough for a test.
  static constexpr StartWatch quick_watch{std::chrono::milliseconds(300), std::chrono::milliseconds(5)};
  // A watch that only an early exit ends in time.
  static constexpr StartWatch patient_watch{std::chrono::milliseconds(20000), std::chrono::milliseconds(5)};

  std::shared_ptr<Guarded<GameSlot>> slot = std::make_shared<Guarded<GameSlot>>();

 private:
  TempDir temp_;
  std::filesystem::path root_;
  mutable std::filesystem::path script_folder_ = root_;
};

// Events the page would have received, in order.
class RecordingSink final : public EventSink {
 public:
  void emit(std::string_view event, std::string payload_json) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::string(event), std::move(payload_json));
  }
  std::vector<std::pair<std::string, std::string>> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> events_;
};

class NoBrowser final : public BrowserOpener {
 public:
  std::expected<void, std::string> open(std::string_view) override { return std::unexpected("no browser in tests"); }
};

class FakeApp final : public AppHandle {
 public:
  BrowserOpener& opener() override { return browser_; }
  EventSink& events() override { return sink; }
  [[noreturn]] void exit(int) override { std::abort(); }

  RecordingSink sink;

 private:
  NoBrowser browser_;
};

}  // namespace tidewell::test
