#pragma once
// One file of a game update, fetched into `.patch-tmp` and installed: the
// request, the piece-by-piece write with its progress, the installation, and
// the one retry after a failed installation.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "install/install_file.hpp"
#include "patch/install_state.hpp"
#include "patch/patch_error.hpp"
#include "patch/progress.hpp"
#include "patch/update_plan.hpp"
#include "platform/http_client.hpp"
#include "platform/url.hpp"

namespace tidewell {

// The download folder, directly in the install folder.
inline constexpr std::string_view patch_tmp_folder = ".patch-tmp";

struct DownloadJob {
  PlanEntry planned;                  // path, digest, size, address and exec flag of the manifest file
  std::size_t plan_index = 0;         // position in the whole update plan, re-verified files included
  std::filesystem::path target_path;  // where the file goes, as the install-path gate resolved it
};

// Moves a finished download into place once its digest matches.
using Installer = std::function<std::expected<void, InstallError>(
    const std::filesystem::path& temp, const std::filesystem::path& target, std::string_view expected, bool exec)>;

// What every download of one update shares.
struct DownloadContext {
  ProgressReporter& reporter;
  const http::Client& client;
  url::Url manifest_address;  // the base of relative file addresses
  bool dev_mode = false;
  std::filesystem::path install_root;
  std::optional<std::filesystem::path> game_executable;  // resolved; none disables the in-use refusal
  Installer install = &install_downloaded_file;
};

using DownloadResult = std::expected<KnownFile, PatchError>;

// "{digest}.{plan_index}", the digest as the manifest wrote it; none when the
// digest is not a plain file name (it then can never match a computed one).
std::optional<std::string> temp_file_name(std::string_view digest, std::size_t plan_index);

// True when an installation error means that another process holds the file
// (the stand-ins of the sharing violation and access denied).
bool held_by_another_process(const IoError& error);

// One attempt: resolves and checks the address, requests it, and writes the
// body to `temp` piece by piece, crediting at most the manifest size across
// attempts through `credited`. Stops promptly once `cancel` is set.
std::expected<void, PatchError> fetch_to_temp(const DownloadJob& job, const std::filesystem::path& temp,
                                              std::uint64_t& credited, const DownloadContext& context,
                                              const std::atomic<bool>& cancel);

// Fetches and installs the job's file, trying once more with a new download
// after a failed installation that is not an in-use refusal. After `cancel`
// nothing more is installed or reported, and the result is not meant to be
// used.
DownloadResult download_file(const DownloadJob& job, const DownloadContext& context, const std::atomic<bool>& cancel);

}  // namespace tidewell
