#include "platform/shell_fatal.hpp"

#include <unistd.h>

#include <string>

namespace tidewell::shell {

void fatal_exit(std::string_view message) {
  const std::string line = "fatal error: " + std::string(message) + "\n";
  // One write keeps the line whole beside other threads' output.
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
  exit_now(fatal_exit_code);
}

void exit_now(int code) { ::_exit(code); }

}  // namespace tidewell::shell
