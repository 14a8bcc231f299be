#include "platform/process_fd.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace tidewell::process {

void OwnedFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::expected<OwnedFd, IoError> open_truncated(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(IoError::last());
  return OwnedFd{fd};
}

std::expected<OwnedFd, IoError> duplicate(const OwnedFd& fd) {
  const int copy = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return std::unexpected(IoError::last());
  return OwnedFd{copy};
}

}  // namespace tidewell::process
