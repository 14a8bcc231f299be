#pragma once
// The one shared state of the process, created at start-up and handed to
// every command. Its fixed parts are read without locks; each mutable part
// sits behind a lock of its own, and no lock is held while a request waits.

#include <atomic>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "api/site_config.hpp"
#include "game/game_slot.hpp"
#include "platform/http_client.hpp"
#include "selfupdate/launcher_update.hpp"

namespace tidewell {

// A value and the mutex that guards it.
template <class T>
struct Guarded {
  mutable std::mutex mutex;
  T value{};
};

struct Launcher {
  SiteConfig site_config;
  std::filesystem::path install_root;
  http::Client api_client;       // site reads: 5 s to connect, 10 s in all
  http::Client download_client;  // manifest and files: 10 s to connect, 30 s between pieces
  std::shared_ptr<Guarded<GameSlot>> game_slot = std::make_shared<Guarded<GameSlot>>();
  Guarded<std::optional<LauncherUpdate>> pending_launcher_update;
  std::atomic<bool> update_in_progress{false};

  // Reads the site settings from the environment, builds both clients over
  // the embedded root certificates and chooses the install folder. The
  // error is the message start-up prints after "tidewell-launcher: ".
  static std::expected<std::unique_ptr<Launcher>, std::string> create();
};

}  // namespace tidewell
