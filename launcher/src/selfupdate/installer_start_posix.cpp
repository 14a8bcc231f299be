#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/io_error.hpp"
#include "selfupdate/installer_start.hpp"

extern char** environ;

namespace tidewell {
namespace {

std::string io_failure(std::string_view what) { return std::string(what) + ": " + IoError::last().text(); }

std::expected<std::string, std::string> write_installer(const std::string& folder, const Installer& installer) {
  const std::string file =
      folder + (installer.kind == InstallerKind::msi ? "/tidewell-launcher-setup.msi" : "/tidewell-launcher-setup.exe");
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
  if (fd < 0) return std::unexpected(io_failure("could not write the installer"));
  std::string_view rest = installer.bytes;
  while (!rest.empty()) {
    const ssize_t written = ::write(fd, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const std::string failure = io_failure("could not write the installer");
      ::close(fd);
      return std::unexpected(failure);
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::close(fd) != 0) return std::unexpected(io_failure("could not write the installer"));
  return file;
}

std::expected<void, std::string> spawn(std::vector<std::string> command, bool search_path) {
  std::vector<char*> argv;
  for (std::string& argument : command) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // A session of its own, so that the installer outlives the launcher.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

  pid_t pid = 0;
  const int result = search_path ? ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ)
                                 : ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) return std::unexpected("could not start the installer: " + IoError::from_errno(result).text());
  return {};
}

}  // namespace

std::vector<std::string> installer_command(InstallerKind kind, const std::string& file, InstallMode mode) {
  const bool passive = mode == InstallMode::Passive;
  if (kind == InstallerKind::msi) {
    std::vector<std::string> command{"msiexec", "/i", file};
    if (passive) command.emplace_back("/passive");
    return command;
  }
  std::vector<std::string> command{file};
  if (passive) command.emplace_back("/P");
  return command;
}

std::expected<void, std::string> start_installer(const Installer& installer, InstallMode mode) {
  std::string folder = (std::filesystem::temp_directory_path() / "tidewell-update-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return std::unexpected(io_failure("could not create the installer folder"));

  const auto file = write_installer(folder, installer);
  std::expected<void, std::string> started =
      file ? spawn(installer_command(installer.kind, *file, mode), installer.kind == InstallerKind::msi)
           : std::unexpected(file.error());
  if (!started) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  return started;
}

}  // namespace tidewell
