#pragma once
// The game's config.ini on disk: read whole as UTF-8, and replaced whole.
//
// The launcher has two writers of config.ini (the settings sheet and realm
// selection) running on different threads. Each takes `lock_config_file`
// around its read-modify-write, and every write replaces the file atomically
// (a temporary file beside it, flushed, then renamed over it), so a crash or
// a concurrent write never leaves it half written or loses the other change.

#include <expected>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/io_error.hpp"

namespace tidewell::config_ini {

// The install folder joined with "config.ini".
std::filesystem::path config_file_path(const std::filesystem::path& install_root);

struct ReadFailure {
  bool missing = false;  // the file, or a folder on its path, does not exist
  std::string text;      // the system's error text, or "stream did not contain valid UTF-8"
};

// The whole file, which must be valid UTF-8.
std::expected<std::string, ReadFailure> read_config_file(const std::filesystem::path& file);

// Holds off every other read-modify-write of config.ini in this process.
[[nodiscard]] std::unique_lock<std::mutex> lock_config_file();

// Replaces the file with exactly `text`. A link is followed and its target
// replaced; an existing file must be writable and keeps its permission
// bits. The folder must exist.
std::expected<void, IoError> replace_config_file(const std::filesystem::path& file, std::string_view text);

}  // namespace tidewell::config_ini
