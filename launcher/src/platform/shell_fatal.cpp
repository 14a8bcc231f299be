/*
 * Sends the fatal line in a single write to standard error, ignoring the result, then ends through
 * _exit with no unwinding or stream flushing.
 */
#include "platform/shell_fatal.hpp"

#include <unistd.h>

#include <string>

namespace tidewell::shell {

void fatal_exit(std::string_view message) {
  write_error_line("fatal error: " + std::string(message));
  exit_now(fatal_exit_code);
}

void write_error_line(std::string_view text) {
  const std::string line = std::string(text) + "\n";
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
}

void exit_now(int code) { ::_exit(code); }

}  // namespace tidewell::shell
