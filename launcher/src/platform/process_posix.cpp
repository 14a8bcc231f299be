/*
 * Starts game processes through posix_spawn and checks for their exit without blocking. spawn
 * fills a SpawnSetup whose file actions and attributes describe the child's streams, working
 * directory and signal state. It then builds an argv from the program path and the arguments and
 * spawns the child with the launcher's own environment. The caller then calls poll_exit on the
 * returned pid, which answers empty while the child runs and gives its exit code, or minus the
 * signal number if a signal killed it, once it has ended.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/process.hpp"

extern char** environ;

namespace tidewell::process {
namespace {

// Owns the file-action list and the attribute object for one spawn, freed in reverse order of
// creation; copying is deleted so each is destroyed exactly once.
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

  // Returns 0 or the error number of the first step that failed.
  int prepare(const SpawnSpec& spec) {
    // The two outputs first: a launcher started with closed standard streams
    // may hold them on 0, which the null device then replaces.
    if (int error = posix_spawn_file_actions_adddup2(&actions_, spec.output_fd, 1)) return error;
    if (int error = posix_spawn_file_actions_adddup2(&actions_, spec.error_fd, 2)) return error;
    if (int error = posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0)) return error;
    // A file action, so the directory changes in the child just before exec and the launcher's own
    // directory is untouched.
    if (int error = posix_spawn_file_actions_addchdir_np(&actions_, spec.working_directory.c_str())) return error;
    // Closes every descriptor from 3 upward in the child, so only 0-2 remain even for descriptors
    // without close-on-exec.
    if (int error = posix_spawn_file_actions_addclosefrom_np(&actions_, 3)) return error;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // The child starts with no blocked signals and every signal at its default action, whatever
    // the launcher blocks or ignores; both settings apply only with the flags set last.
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

}  // namespace

std::expected<pid_t, IoError> spawn(const SpawnSpec& spec) {
  SpawnSetup setup;
  // The destructor of setup frees both objects on every return path, this early one included.
  if (int error = setup.prepare(spec)) return std::unexpected(IoError::from_errno(error));

  std::string program = spec.program.string();
  // A copy, because argv needs mutable char* and spec is const.
  std::vector<std::string> words = spec.arguments;
  std::vector<char*> argv;
  // One slot for the program, one per argument and one for the closing null, e.g. two arguments
  // need four.
  argv.reserve(words.size() + 2);
  argv.push_back(program.data());
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_t child = 0;
  // The path is used as given, with no PATH search; posix_spawn returns its error number instead
  // of setting errno.
  if (int error = ::posix_spawn(&child, program.c_str(), setup.actions(), setup.attributes(), argv.data(), environ)) {
    return std::unexpected(IoError::from_errno(error));
  }
  return child;
}

std::expected<std::optional<std::int32_t>, IoError> poll_exit(pid_t child) {
  int status = 0;
  pid_t answer = 0;
  do {
    // WNOHANG makes waitpid return 0 at once while the child still runs; a call cut short by a
    // signal is retried.
    answer = ::waitpid(child, &status, WNOHANG);
  } while (answer < 0 && errno == EINTR);
  if (answer < 0) return std::unexpected(IoError::last());
  if (answer == 0) return std::nullopt;
  if (WIFEXITED(status)) return std::optional<std::int32_t>{WEXITSTATUS(status)};
  // Negating the signal number keeps killed children apart from the exit codes 0-255.
  if (WIFSIGNALED(status)) return std::optional<std::int32_t>{-WTERMSIG(status)};
  return std::nullopt;  // stopped or continued: still there
}

}  // namespace tidewell::process
