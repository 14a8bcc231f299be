#pragma once
// Starting a verified update installer. The installer is written to a fresh
// temporary folder and started with the arguments of the install mode; the
// call does not wait for it.

#include <expected>
#include <string>
#include <vector>

#include "selfupdate/installer_package.hpp"
#include "selfupdate/updater_settings.hpp"

namespace tidewell {

// The arguments that make the installer run in `mode`, after the program:
// an installer program gets "/P" (passive: progress shown, no questions);
// an MSI package is opened by the system's msiexec with "/i", its file and
// "/passive" (there is none on POSIX systems: starting it fails there).
std::vector<std::string> installer_command(InstallerKind kind, const std::string& file, InstallMode mode);

// Writes the installer as an executable file in a fresh temporary folder
// and starts it there, with no standard input, its output on the null
// device and no other descriptor inherited; nobody waits for it. The
// error is the system's text; the written file is then removed again.
std::expected<void, std::string> start_installer(const Installer& installer, InstallMode mode);

}  // namespace tidewell
