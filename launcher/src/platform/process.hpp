#pragma once
// Starting a child program and learning, without waiting, whether it ended.
// The caller owns the child: nothing else in the launcher waits for it, so
// `poll_exit` is the one place its end is collected.

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/io_error.hpp"

namespace tidewell::process {

struct SpawnSpec {
  std::filesystem::path program;            // started as is, never looked up on PATH
  std::vector<std::string> arguments;       // after the program's own name, each one argument
  std::filesystem::path working_directory;  // the child's current folder
  int output_fd = -1;                       // becomes the child's standard output
  int error_fd = -1;                        // becomes the child's standard error
};

// Starts the program with standard input on the null device, the two given
// descriptors on 1 and 2, no other descriptor inherited, default signal
// handling and no blocked signals, and the launcher's environment.
std::expected<pid_t, IoError> spawn(const SpawnSpec& spec);

// The child's exit code when it has ended (collecting it), none while it
// runs. A child killed by a signal reports the negated signal number.
// Fails when the status cannot be read (e.g. the child was collected
// elsewhere); the pid is then no longer ours to poll.
std::expected<std::optional<std::int32_t>, IoError> poll_exit(pid_t child);

}  // namespace tidewell::process
