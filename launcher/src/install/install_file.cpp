#include "install/install_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "install/sha256_file.hpp"
#include "platform/text.hpp"

namespace tidewell {

bool digests_match(std::string_view a, std::string_view b) { return text::equals_ignoring_ascii_case(a, b); }

std::expected<void, InstallError> install_downloaded_file(const std::filesystem::path& temp,
                                                          const std::filesystem::path& target,
                                                          std::string_view expected, bool exec) {
  auto actual = sha256_file(temp);
  if (!actual) return std::unexpected(actual.error());

  if (!digests_match(*actual, expected)) {
    ::unlink(temp.c_str());
    return std::unexpected(DigestMismatch{std::string(expected), std::move(*actual)});
  }

  if (target.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    if (error) return std::unexpected(IoError::from_errno(error.value()));
  }
  // A folder (or a link to one) is never replaced.
  struct stat metadata {};
  if (::stat(target.c_str(), &metadata) == 0 && S_ISDIR(metadata.st_mode))
    return std::unexpected(IoError::from_errno(EISDIR));
  // A file the manifest marks executable (the game client) must be
  // startable once in place; Windows needs no mark for that, POSIX does.
  if (exec && ::chmod(temp.c_str(), 0755) != 0) return std::unexpected(IoError::last());
  // One rename replaces the old file, so a failure leaves it in place.
  if (std::rename(temp.c_str(), target.c_str()) != 0) return std::unexpected(IoError::last());
  return {};
}

std::expected<void, IoError> remove_patch_tmp(const std::filesystem::path& root) {
  const std::filesystem::path folder = root / ".patch-tmp";
  std::error_code error;
  const auto status = std::filesystem::symlink_status(folder, error);
  if (error || !std::filesystem::exists(status)) return {};
  std::filesystem::remove_all(folder, error);
  if (error) return std::unexpected(IoError::from_errno(error.value()));
  return {};
}

}  // namespace tidewell
