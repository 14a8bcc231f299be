#pragma once
// The end of the game's log, as shown to the player when the game ends.

#include <filesystem>
#include <string>

namespace tidewell {

// The last 20 lines within the file's last 4096 bytes, decoded as UTF-8
// (invalid bytes become U+FFFD), "\r\n" and "\n" both ending a line, joined
// with "\n" and trimmed. Empty when the file cannot be read.
std::string read_log_tail(const std::filesystem::path& path);

}  // namespace tidewell
