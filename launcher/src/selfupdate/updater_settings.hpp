#pragma once
// How the self-updater is set up: where it looks for releases, the key that
// every update package must be signed with, and how the installer runs.
// The application configuration holds one of these; the self-update
// commands receive it.

#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// How the update installer runs. Passive: a progress window, no questions.
enum class InstallMode { Passive };

// "passive".
constexpr std::string_view install_mode_text(InstallMode mode) {
  switch (mode) {
    case InstallMode::Passive:
      return "passive";
  }
  return "passive";
}

struct UpdaterSettings {
  // The feed addresses of the configuration; a check replaces them with the
  // run-time site's "/api/launcher/latest".
  std::vector<std::string> endpoints;
  // Base64 text of a minisign public-key file (its untrusted-comment line
  // and its key line).
  std::string pubkey;
  InstallMode install_mode = InstallMode::Passive;
};

}  // namespace tidewell
