#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/browser.hpp"
#include "platform/io_error.hpp"

extern char** environ;

namespace tidewell {
namespace {

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Standard streams on /dev/null, nothing else inherited, default signals.
  int prepare() {
    for (int fd = 0; fd <= 2; ++fd) {
      if (int error = posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0))
        return error;
    }
    if (int error = posix_spawn_file_actions_addclosefrom_np(&actions_, 3)) return error;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    if (int error = posix_spawnattr_setsigmask(&attributes_, &none)) return error;
    if (int error = posix_spawnattr_setsigdefault(&attributes_, &all)) return error;
    return posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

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
  SpawnSetup setup;
  if (int error = setup.prepare()) return std::unexpected(IoError::from_errno(error).text());

  std::string program = "xdg-open";
  std::string argument(url);
  std::vector<char*> argv = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  if (int error = ::posix_spawnp(&child, program.c_str(), setup.actions(), setup.attributes(), argv.data(), environ)) {
    return std::unexpected(IoError::from_errno(error).text());
  }
  reap_in_background(child);
  return {};
}

}  // namespace tidewell
