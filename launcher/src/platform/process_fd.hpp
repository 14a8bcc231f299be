#pragma once
// The two ways the game runner makes a descriptor for a child process's
// standard streams: a fresh log file and a duplicate. Both are close-on-exec,
// so only the streams a spawn puts on 0-2 reach a child.

#include <expected>
#include <filesystem>

#include "platform/file_io.hpp"
#include "platform/io_error.hpp"

namespace tidewell::process {

// Opens `path` for writing, created when missing and truncated when present.
std::expected<OwnedFd, IoError> open_truncated(const std::filesystem::path& path);

// A second descriptor for the same open file.
std::expected<OwnedFd, IoError> duplicate(const OwnedFd& fd);

}  // namespace tidewell::process
