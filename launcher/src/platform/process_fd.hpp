#pragma once
// An owned file descriptor for a child process's standard streams, and the
// two ways the game runner makes one: a fresh log file and a duplicate.

#include <expected>
#include <filesystem>
#include <utility>

#include "platform/io_error.hpp"

namespace tidewell::process {

// Closes its descriptor when it goes away. Descriptors made here are
// close-on-exec, so only the streams a spawn puts on 0-2 reach a child.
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
  void reset();

 private:
  int fd_ = -1;
};

// Opens `path` for writing, created when missing and truncated when present.
std::expected<OwnedFd, IoError> open_truncated(const std::filesystem::path& path);

// A second descriptor for the same open file.
std::expected<OwnedFd, IoError> duplicate(const OwnedFd& fd);

}  // namespace tidewell::process
