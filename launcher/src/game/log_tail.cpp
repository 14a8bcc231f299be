/*
 * Reads at most the last 4096 bytes of the game's log with raw POSIX calls, then splits them into
 * lines, keeps the final 20, rejoins them and trims the result.
 */
#include "game/log_tail.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/text.hpp"

namespace tidewell {
namespace {

constexpr off_t tail_bytes = 4096;
constexpr std::size_t tail_lines = 20;

// The bytes from `size - 4096` (or the start) to the end, never more than
// 4096 even when the file grows meanwhile; none on failure.
std::optional<std::string> read_last_bytes(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0) {
    // For a 10000-byte file the read starts at offset 5904; a 300-byte file is read from offset 0.
    const off_t start = info.st_size > tail_bytes ? info.st_size - tail_bytes : 0;
    if (::lseek(fd, start, SEEK_SET) == start) {
      std::string read_so_far;
      char buffer[tail_bytes];
      for (;;) {
        // The budget still left, so reading stops at 4096 bytes even if the file grew after fstat.
        const auto wanted = static_cast<std::size_t>(tail_bytes) - read_so_far.size();
        const ssize_t got = wanted == 0 ? 0 : ::read(fd, buffer, wanted);
        // An interrupted read is retried; any other error leaves bytes empty, so the caller
        // returns an empty tail.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        if (got == 0) {
          bytes = std::move(read_so_far);
          break;
        }
        read_so_far.append(buffer, static_cast<std::size_t>(got));
      }
    }
  }
  ::close(fd);
  return bytes;
}

}  // namespace

std::string read_log_tail(const std::filesystem::path& path) {
  const auto bytes = read_last_bytes(path);
  if (!bytes) return {};
  const std::string decoded = text::lossy_utf8(*bytes);

  std::vector<std::string_view> lines;
  std::string_view rest = decoded;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    // Only a "\r" directly before a "\n" is dropped here; a final line without "\n" keeps its "\r"
    // at this step.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
  }

  const std::size_t first = lines.size() > tail_lines ? lines.size() - tail_lines : 0;
  std::string joined;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (i > first) joined += '\n';
    joined += lines[i];
  }
  return std::string(text::trim(joined));
}

}  // namespace tidewell
