#pragma once
// What a verified update package holds: an installer program, an MSI
// package, or a zip archive with one of these inside.

#include <expected>
#include <string>
#include <string_view>

namespace tidewell {

enum class InstallerKind {
  program,  // an executable installer: "MZ", or this system's own executable forms ("#!", ELF)
  msi,      // a Windows Installer package (compound-file signature)
};

struct Installer {
  InstallerKind kind = InstallerKind::program;
  std::string bytes;
};

// Recognises the package by its first bytes. From a zip archive, the first
// entry whose name ends in ".exe" or ".msi" is taken (stored or deflated).
std::expected<Installer, std::string> installer_from_package(std::string package);

}  // namespace tidewell
