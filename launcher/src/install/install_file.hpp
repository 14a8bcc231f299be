#pragma once
// Moving a finished download from `.patch-tmp` into its place, only once its
// digest matches, and clearing `.patch-tmp` after an update.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "platform/io_error.hpp"

namespace tidewell {

struct DigestMismatch {
  std::string expected;  // as the manifest wrote it
  std::string actual;    // computed, lower case

  bool operator==(const DigestMismatch&) const = default;
};

using InstallError = std::variant<IoError, DigestMismatch>;

// True when both digests have the same length and differ at most in ASCII
// letter case.
bool digests_match(std::string_view a, std::string_view b);

// Hashes `temp`; on a match moves it over `target` in one rename (creating
// the missing folders above it), on a difference deletes it. A file marked
// `exec` is made executable before it is moved into place.
std::expected<void, InstallError> install_downloaded_file(const std::filesystem::path& temp,
                                                          const std::filesystem::path& target,
                                                          std::string_view expected, bool exec);

// Deletes `.patch-tmp` under `root` with everything in it; nothing to do
// when it does not exist.
std::expected<void, IoError> remove_patch_tmp(const std::filesystem::path& root);

}  // namespace tidewell
