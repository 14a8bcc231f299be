#pragma once
// The last successful game-update check, kept for apply_update: the manifest
// reduced to this platform's files, and the address it was requested from
// (the base of relative download addresses, even when the site redirected).

#include <expected>
#include <string>
#include <string_view>

#include "commands/command_error.hpp"
#include "patch/manifest.hpp"
#include "platform/url.hpp"

namespace tidewell {

// The platform key of this system: the key of its executable in a manifest
// and the value its files name in `platforms`.
inline constexpr std::string_view platform_key = "windows-x86_64";

struct CheckedUpdate {
  Manifest manifest;
  url::Url manifest_address;
};

// The manifest names no executable for the platform.
struct ManifestError {
  std::string platform;  // NotPublished, for this key
};

// "the game is not published for {platform} yet"
std::string message(const ManifestError& error);

CommandError manifest_error_to_command_error(std::string code, const ManifestError& error);

// Refuses a manifest without an executable for `key` (exact text); keeps the
// files whose `platforms` is empty or names `key`, and everything else as read.
std::expected<Manifest, ManifestError> manifest_for_platform(Manifest manifest, std::string_view key);

}  // namespace tidewell
