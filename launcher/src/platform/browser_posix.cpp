#include <fcntl.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/browser.hpp"
#include "platform/file_io.hpp"
#include "platform/process.hpp"

namespace tidewell {
namespace {

// Waits for the opener's own exit (xdg-open hands the address on and ends)
// so it leaves no zombie, without holding up the caller.
void reap_in_background(pid_t child) {
  try {
    std::thread([child] {
      int status = 0;
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the finished opener stays a zombie until we exit.
  }
}

}  // namespace

std::expected<void, std::string> SystemBrowserOpener::open(std::string_view url) {
  auto quiet = open_file("/dev/null", O_RDWR);
  if (!quiet) return std::unexpected(quiet.error().text());
  const process::SpawnSpec spec{.program = "xdg-open",
                                .arguments = {std::string(url)},
                                .output_fd = quiet->get(),
                                .error_fd = quiet->get(),
                                .search_path = true};
  const auto child = process::spawn(spec);
  if (!child) return std::unexpected(child.error().text());
  reap_in_background(*child);
  return {};
}

}  // namespace tidewell
