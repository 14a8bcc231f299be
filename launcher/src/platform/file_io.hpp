#pragma once
// Plain file work over POSIX descriptors: an owned descriptor, whole-file
// reads and writes that retry interrupted calls, and the atomic replacement
// of a file by a fully written copy.

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/io_error.hpp"

namespace tidewell {

// Closes its descriptor when it goes away.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() { reset(); }
  OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset();
  // Closes now and reports a failure of the close itself (a write the
  // system could not complete shows up here).
  std::expected<void, IoError> close();

 private:
  int fd_ = -1;
};

// open(2) with O_CLOEXEC added; the error when it fails.
std::expected<OwnedFd, IoError> open_file(const std::filesystem::path& path, int flags, mode_t mode = 0666);

std::expected<std::string, IoError> read_whole_file(const std::filesystem::path& path);

std::expected<void, IoError> write_all(int fd, std::string_view bytes);

// Writes `bytes` to `staging` (created or truncated; a link there is refused),
// flushes them to the disk and renames the copy over `target`, so a reader
// sees the old file or the new one, never a part of either. The copy gets
// `mode` exactly when given. A failed replacement removes the copy and
// leaves `target` as it was.
std::expected<void, IoError> replace_file_atomically(const std::filesystem::path& target,
                                                     const std::filesystem::path& staging, std::string_view bytes,
                                                     std::optional<mode_t> mode = std::nullopt);

}  // namespace tidewell
