/*
 * Gives owned descriptors for a child's output: a file opened for writing, emptied, or created
 * with mode 0644, and a close-on-exec copy of an existing descriptor.
 */
#include "platform/process_fd.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace tidewell::process {

std::expected<OwnedFd, IoError> open_truncated(const std::filesystem::path& path) {
  return open_file(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

std::expected<OwnedFd, IoError> duplicate(const OwnedFd& fd) {
  // F_DUPFD_CLOEXEC sets close-on-exec in the same call.
  const int copy = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return std::unexpected(IoError::last());
  return OwnedFd{copy};
}

}  // namespace tidewell::process
