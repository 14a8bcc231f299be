/*
 * Ends the process at once with the given code; it never returns.
 */
#include "lib/shell_app_handle.hpp"

#include "platform/shell_fatal.hpp"

namespace tidewell {

void ShellAppHandle::exit(int code) { shell::exit_now(code); }

}  // namespace tidewell
