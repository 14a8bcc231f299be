#pragma once
// The end of the process after a fatal error: one line on standard error and
// exit status 101, without unwinding through the window's event loop.

#include <string_view>

namespace tidewell::shell {

inline constexpr int fatal_exit_code = 101;

[[noreturn]] void fatal_exit(std::string_view message);

// Writes `text` and a line end to standard error in one write, so the line
// stays whole beside other threads' output.
void write_error_line(std::string_view text);

// Ends the process with `code` at once: no destructors, no waiting for
// worker threads or started child processes.
[[noreturn]] void exit_now(int code);

}  // namespace tidewell::shell
