#include "platform/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tidewell {

void OwnedFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::expected<void, IoError> OwnedFd::close() {
  const int fd = std::exchange(fd_, -1);
  if (fd >= 0 && ::close(fd) != 0) return std::unexpected(IoError::last());
  return {};
}

std::expected<OwnedFd, IoError> open_file(const std::filesystem::path& path, int flags, mode_t mode) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  if (fd < 0) return std::unexpected(IoError::last());
  return OwnedFd(fd);
}

std::expected<std::string, IoError> read_whole_file(const std::filesystem::path& path) {
  auto file = open_file(path, O_RDONLY);
  if (!file) return std::unexpected(file.error());
  std::string content;
  if (struct stat metadata{}; ::fstat(file->get(), &metadata) == 0 && metadata.st_size > 0)
    content.reserve(static_cast<std::size_t>(metadata.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file->get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(IoError::last());
    if (n == 0) return content;
    content.append(buffer, static_cast<std::size_t>(n));
  }
}

std::expected<void, IoError> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(IoError::last());
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, IoError> replace_file_atomically(const std::filesystem::path& target,
                                                     const std::filesystem::path& staging, std::string_view bytes,
                                                     std::optional<mode_t> mode) {
  const auto written = [&]() -> std::expected<void, IoError> {
    auto copy = open_file(staging, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW);
    if (!copy) return std::unexpected(copy.error());
    if (mode && ::fchmod(copy->get(), *mode) != 0) return std::unexpected(IoError::last());
    if (auto done = write_all(copy->get(), bytes); !done) return done;
    if (::fsync(copy->get()) != 0) return std::unexpected(IoError::last());
    if (auto closed = copy->close(); !closed) return closed;
    if (::rename(staging.c_str(), target.c_str()) != 0) return std::unexpected(IoError::last());
    return {};
  }();
  if (!written) {
    ::unlink(staging.c_str());
    return written;
  }
  // Make the rename itself durable; the new content is in place either way.
  const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  if (auto handle = open_file(folder, O_RDONLY | O_DIRECTORY)) ::fsync(handle->get());
  return {};
}

}  // namespace tidewell
