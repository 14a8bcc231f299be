/*
 * Narrows a parsed manifest to one platform, and turns a refusal into a CommandError whose message
 * names the missing platform.
 */
#include "patch/checked_update.hpp"

#include <algorithm>

namespace tidewell {

std::string message(const ManifestError& error) { return "the game is not published for " + error.platform + " yet"; }

CommandError manifest_error_to_command_error(std::string code, const ManifestError& error) {
  return {std::move(code), message(error), std::nullopt};
}

std::expected<Manifest, ManifestError> manifest_for_platform(Manifest manifest, std::string_view key) {
  if (!manifest.executables.contains(std::string(key))) return std::unexpected(ManifestError{std::string(key)});
  // A file with an empty `platforms` belongs to every platform; a file that lists platforms stays
  // only when `key` is among them, compared exactly.
  std::erase_if(manifest.files, [key](const ManifestFile& file) {
    return !file.platforms.empty() && std::ranges::find(file.platforms, key) == file.platforms.end();
  });
  return manifest;
}

}  // namespace tidewell
