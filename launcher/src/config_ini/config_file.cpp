/*
 * Reads and replaces config.ini on disk. A read returns the whole file only when it is valid
 * UTF-8, and tells a missing file apart from other failures. A write goes through a temporary file
 * beside the link-resolved target and carries over the old permission bits. Callers hold
 * lock_config_file from the read through the replace.
 */
#include "config_ini/config_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <optional>

#include "platform/file_io.hpp"
#include "platform/text.hpp"

namespace tidewell::config_ini {
namespace {

// The file a write lands in: the target of a link, else the path itself.
std::filesystem::path write_target(const std::filesystem::path& file) {
  std::error_code error;
  // canonical fails when the file does not exist yet, so a first write falls back to the path as
  // given.
  auto resolved = std::filesystem::canonical(file, error);
  return error ? file : resolved;
}

std::filesystem::path temporary_beside(const std::filesystem::path& target) {
  // The process id and a per-process counter give concurrent writers, in this process or another,
  // temporary files with different names.
  static std::atomic<unsigned> counter{0};
  auto name = "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
              std::to_string(counter.fetch_add(1));
  return target.parent_path() / name;
}

}  // namespace

std::filesystem::path config_file_path(const std::filesystem::path& install_root) {
  return install_root / "config.ini";
}

std::expected<std::string, ReadFailure> read_config_file(const std::filesystem::path& file) {
  auto content = read_whole_file(file);
  if (!content)
    return std::unexpected(ReadFailure{content.error().kind == IoError::Kind::not_found, content.error().text()});
  if (!text::is_valid_utf8(*content)) return std::unexpected(ReadFailure{false, "stream did not contain valid UTF-8"});
  return std::move(*content);
}

std::unique_lock<std::mutex> lock_config_file() {
  static std::mutex config_file_mutex;
  return std::unique_lock(config_file_mutex);
}

std::expected<void, IoError> replace_config_file(const std::filesystem::path& file, std::string_view text) {
  const auto target = write_target(file);
  const auto temporary = temporary_beside(target);

  // The file must be writable as it stands: replacing it must not get round
  // a file the player made read-only.
  std::optional<mode_t> kept_mode;
  if (struct stat existing; ::stat(target.c_str(), &existing) == 0) {
    kept_mode = existing.st_mode & 07777;
    // A read-only file fails this open, so the error returns before any temporary is written.
    if (auto writable = open_file(target, O_WRONLY | O_NONBLOCK); !writable) return std::unexpected(writable.error());
  }

  return replace_file_atomically(target, temporary, text, kept_mode);
}

}  // namespace tidewell::config_ini
