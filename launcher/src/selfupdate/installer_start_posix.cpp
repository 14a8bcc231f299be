#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/file_io.hpp"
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
  auto out = open_file(file, O_WRONLY | O_CREAT | O_EXCL, 0700);
  if (!out) return std::unexpected("could not write the installer: " + out.error().text());
  if (auto written = write_all(out->get(), installer.bytes); !written)
    return std::unexpected("could not write the installer: " + written.error().text());
  if (auto closed = out->close(); !closed)
    return std::unexpected("could not write the installer: " + closed.error().text());
  return file;
}

std::expected<void, std::string> run(const std::vector<std::string>& command, const std::string& folder) {
  auto quiet = process::open_truncated("/dev/null");
  if (!quiet) return std::unexpected("could not start the installer: " + quiet.error().text());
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
      file ? run(installer_command(installer.kind, *file, mode), folder) : std::unexpected(file.error());
  if (!started) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  return started;
}

}  // namespace tidewell
