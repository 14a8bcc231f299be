/*
 * Starts an update installer on POSIX systems. start_installer makes a private temporary folder,
 * write_installer puts the bytes there as an executable file, installer_command builds the
 * argument list, and run spawns it without waiting. If any step fails, the folder and its contents
 * are removed. On success the folder stays, because the installer runs from it.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/io_error.hpp"
#include "platform/process.hpp"
#include "platform/process_fd.hpp"
#include "selfupdate/installer_start.hpp"

namespace tidewell {
namespace {

std::string io_failure(std::string_view what) { return std::string(what) + ": " + IoError::last().text(); }

std::expected<std::string, std::string> write_installer(const std::string& folder, const Installer& installer) {
  const std::string file =
      folder + (installer.kind == InstallerKind::msi ? "/tidewell-launcher-setup.msi" : "/tidewell-launcher-setup.exe");
  // O_EXCL refuses an existing file, and mode 0700 makes the file executable by its owner only.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
  if (fd < 0) return std::unexpected(io_failure("could not write the installer"));
  std::string_view rest = installer.bytes;
  while (!rest.empty()) {
    const ssize_t written = ::write(fd, rest.data(), rest.size());
    // An interrupted write is retried. A write of zero bytes counts as a failure, so the loop
    // cannot spin forever.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // The error text is taken before close, because close could change the system error being
      // reported.
      const std::string failure = io_failure("could not write the installer");
      ::close(fd);
      return std::unexpected(failure);
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::close(fd) != 0) return std::unexpected(io_failure("could not write the installer"));
  return file;
}

std::expected<void, std::string> run(const std::vector<std::string>& command, const std::string& folder) {
  auto quiet = process::open_truncated("/dev/null");
  if (!quiet) return std::unexpected("could not start the installer: " + quiet.error().text());
  // command.front() is the program. installer_command never returns an empty list, so front is
  // defined.
  const process::SpawnSpec spec{
      command.front(), {command.begin() + 1, command.end()}, folder, quiet->get(), quiet->get()};
  // Nobody waits for the installer: the launcher ends as soon as it runs.
  if (auto started = process::spawn(spec); !started)
    return std::unexpected("could not start the installer: " + started.error().text());
  return {};
}

}  // namespace

std::vector<std::string> installer_command(InstallerKind kind, const std::string& file, InstallMode mode) {
  const bool passive = mode == InstallMode::Passive;
  if (kind == InstallerKind::msi) {
    // In passive mode, an msi gives msiexec, /i, file, /passive, and a program gives file, /P.
    std::vector<std::string> command{"msiexec", "/i", file};
    if (passive) command.emplace_back("/passive");
    return command;
  }
  std::vector<std::string> command{file};
  if (passive) command.emplace_back("/P");
  return command;
}

std::expected<void, std::string> start_installer(const Installer& installer, InstallMode mode) {
  // mkdtemp replaces the trailing XXXXXX in place, which is why the string's own buffer is passed.
  std::string folder = (std::filesystem::temp_directory_path() / "tidewell-update-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return std::unexpected(io_failure("could not create the installer folder"));

  const auto file = write_installer(folder, installer);
  std::expected<void, std::string> started =
      file ? run(installer_command(installer.kind, *file, mode), folder) : std::unexpected(file.error());
  if (!started) {
    // Cleanup errors are ignored, so the start failure stays the reported error.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  return started;
}

}  // namespace tidewell
