/*
 * Installs a previously checked update into the install root and records the result. apply_update
 * copies the checked update, claims the launcher's update flag and refuses while the game runs.
 * run_update then reads the install state, plans, gates every manifest path, re-hashes files
 * marked Unverified and turns the rest into download jobs run with bounded parallelism. Each
 * verified or downloaded file is recorded in KnownFiles, which starts from the old state's list.
 * Only after every download succeeds are retired files unlinked and the new version, file list and
 * client written back, so a failure before that write leaves the stored state as it was.
 */
#include "patch/apply_update.hpp"

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "commands/app_handle.hpp"
#include "game/running_game.hpp"
#include "game/safe_path.hpp"
#include "install/install_file.hpp"
#include "install/sha256_file.hpp"
#include "patch/checked_update.hpp"
#include "patch/download_parallelism.hpp"
#include "patch/download_stream.hpp"
#include "patch/install_state.hpp"
#include "patch/patch_error.hpp"
#include "patch/progress.hpp"
#include "patch/update_plan.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

// Clears the update flag however the call that set it ends.
class UpdateFlag {
 public:
  // The caller must already have set the flag; this object only clears it.
  explicit UpdateFlag(std::atomic<bool>& flag) : flag_(flag) {}
  UpdateFlag(const UpdateFlag&) = delete;
  UpdateFlag& operator=(const UpdateFlag&) = delete;
  // Runs on every return path, error or success, so a failed update never leaves the launcher
  // stuck in "updating".
  ~UpdateFlag() { flag_.store(false); }

 private:
  std::atomic<bool>& flag_;
};

// The new list of known files: the old state's list, records replaced or appended.
struct KnownFiles {
  std::vector<KnownFile> files;
  // Built from `files` during construction, which works only because `files` is declared first and
  // so is already filled.
  KnownFileIndex index = index_known_files(files);

  // Replaces the record of the same file through the index, or appends a new one, keeping `files`
  // and `index` in step.
  void record(KnownFile file) { record_known_file(files, index, std::move(file)); }
};

// The copy is taken under the lock and the lock is released on return, so the long update runs on
// a snapshot without holding the mutex.
std::optional<CheckedUpdate> copy_checked_update(Launcher& launcher) {
  const std::lock_guard lock(launcher.checked_update.mutex);
  return launcher.checked_update.value;
}

// Every manifest path passes the install-path gate, and no two of them name
// the same file apart from letter case and separators.
std::expected<void, PatchError> scan_paths(const Manifest& manifest, const fs::path& root) {
  // Checks the whole manifest rather than the plan, so a bad path is refused even when that file
  // needs no work.
  std::unordered_set<std::string> keys;
  for (const ManifestFile& file : manifest.files) {
    const auto resolved = resolve_install_path(root, file.path);
    if (!resolved) return std::unexpected(patch_error::Refused{file.path, resolved.error()});
    // insert returns false in .second when the key was already present, which is how a repeated
    // path is detected.
    if (!keys.insert(install_path_key(*resolved)).second)
      return std::unexpected(patch_error::UpdateList{file.path + " is listed more than once"});
  }
  return {};
}

// This platform's game executable, when the manifest names one the gate accepts.
std::optional<fs::path> game_executable(const Manifest& manifest, const fs::path& root) {
  // A manifest with no entry for this platform, or with a path the gate refuses, simply gives no
  // executable instead of failing the update.
  const auto entry = manifest.executables.find(std::string(platform_key));
  if (entry == manifest.executables.end()) return std::nullopt;
  auto resolved = resolve_install_path(root, entry->second);
  if (!resolved) return std::nullopt;
  return std::move(*resolved);
}

// Re-verifies the `Unverified` files one after another and records those
// that match; everything else becomes a download job, in plan order.
std::expected<std::vector<DownloadJob>, PatchError> verify_planned(const std::vector<PlanEntry>& plan,
                                                                   const fs::path& root, ProgressReporter& reporter,
                                                                   KnownFiles& known) {
  std::vector<DownloadJob> jobs;
  // The position in the plan is kept in each job, so jobs can still be matched to plan entries
  // after some are skipped.
  for (std::size_t index = 0; index < plan.size(); ++index) {
    const ManifestFile& file = plan[index].manifest_file;
    auto resolved = resolve_install_path(root, file.path);
    if (!resolved) return std::unexpected(patch_error::Refused{file.path, resolved.error()});

    // Only Unverified entries are hashed; the other reasons go straight to download.
    if (plan[index].reason == PlanReason::Unverified) {
      const auto digest = sha256_file_with_progress(*resolved, reporter, file);
      // A read failure counts the same as a mismatch: the file is downloaded again.
      if (digest && digests_match(*digest, file.sha256)) {
        known.record(file_stamp(file.path, *digest, *resolved));
        reporter.file_verified(file.path, file.size);
        continue;
      }
      // The reporter is switched to downloading before the job is queued.
      reporter.set_downloading();
    }
    jobs.push_back({plan[index], index, std::move(*resolved)});
  }
  return jobs;
}

// Takes every download's result as it finishes; the first failure drops the
// stream, which cancels the downloads still running.
std::expected<void, PatchError> download_all(std::vector<DownloadJob> jobs, std::size_t parallelism,
                                             DownloadContext context, KnownFiles& known) {
  DownloadStream stream(std::move(jobs), parallelism, std::move(context));
  // The poll yields an optional result: empty when the stream is exhausted, otherwise success or
  // failure. Returning on the first error destroys the stream.
  while (auto result = download_stream_poll(stream)) {
    if (!*result) return std::unexpected(std::move(result->error()));
    known.record(std::move(**result));
  }
  return {};
}

std::expected<void, PatchError> run_update(EventSink& events, Launcher& launcher, const CheckedUpdate& checked,
                                           std::size_t parallelism) {
  const fs::path& root = launcher.install_root;
  const Manifest& manifest = checked.manifest;

  // State is read and the plan made before anything on disk changes; the paths are gated before
  // the temporary folder is created.
  const InstallState state = read_install_state(root);
  const std::vector<PlanEntry> plan = plan_patch(manifest, state, root);
  if (auto scanned = scan_paths(manifest, root); !scanned) return scanned;
  std::optional<fs::path> executable = game_executable(manifest, root);

  std::error_code created;
  // The error_code overload reports failure through `created` instead of throwing.
  fs::create_directories(root / patch_tmp_folder, created);
  if (created) return std::unexpected(patch_error::Io{IoError::from_errno(created.value())});

  // The total is the planned bytes, covering both re-verified and downloaded files.
  ProgressReporter reporter(events, planned_bytes(plan));
  KnownFiles known{state.files};

  auto jobs = verify_planned(plan, root, reporter, known);
  if (!jobs) return std::unexpected(std::move(jobs.error()));
  DownloadContext context{
      .reporter = reporter,
      .client = launcher.download_client,
      .manifest_address = checked.manifest_address,
      .dev_mode = launcher.site_config.dev_mode,
      .install_root = root,
      .game_executable = std::move(executable),
  };
  if (auto downloaded = download_all(std::move(*jobs), parallelism, std::move(context), known); !downloaded)
    return downloaded;
  // Reached only when every download succeeded.
  reporter.finish_progress();

  // Each unlink's result is ignored, so a retired file that cannot be removed does not fail the
  // update.
  for (const fs::path& retired : list_removals(manifest, root)) ::unlink(retired.c_str());

  // The client is the manifest's unresolved path text for this platform, or none when the manifest
  // lists none.
  std::optional<std::string> client;
  if (const auto entry = manifest.executables.find(std::string(platform_key)); entry != manifest.executables.end())
    client = entry->second;
  // The realm stays as this read-modify-write finds it, so that a realm
  // chosen during the update survives.
  const auto written = update_install_state(root, [&](InstallState& fresh) {
    fresh.version = manifest.version;
    fresh.files = std::move(known.files);
    fresh.client = std::move(client);
  });
  if (!written) return std::unexpected(patch_error::Io{written.error()});

  (void)remove_patch_tmp(root);
  return {};
}

}  // namespace

CommandError no_checked_update_error() { return CommandError::error("no update has been checked for yet"); }

CommandError update_running_error() { return {"updating", "an update is already being installed", std::nullopt}; }

std::expected<void, CommandError> apply_update(EventSink& events, Launcher& launcher) {
  const std::optional<CheckedUpdate> checked = copy_checked_update(launcher);
  if (!checked) return std::unexpected(no_checked_update_error());

  bool idle = false;
  // Exactly one caller can switch the flag from false to true. A second concurrent call sees true
  // and gets the "updating" error without touching the flag.
  if (!launcher.update_in_progress.compare_exchange_strong(idle, true)) return std::unexpected(update_running_error());
  // Created right after the flag is claimed, so the game-running refusal below also clears it.
  const UpdateFlag flag(launcher.update_in_progress);

  if (game_running(*launcher.game_slot)) return std::unexpected(close_game_error());
  // Whatever download_parallelism reports, at least one and at most max_download_parallelism
  // downloads run at once.
  const std::size_t parallelism = std::clamp<std::size_t>(download_parallelism(), 1, max_download_parallelism);

  if (auto updated = run_update(events, launcher, *checked, parallelism); !updated)
    return std::unexpected(apply_error_to_command_error(updated.error()));
  return {};
}

// Same as the overload above, taking the page's events from the application handle.
std::expected<void, CommandError> apply_update(AppHandle& app, Launcher& launcher) {
  return apply_update(app.events(), launcher);
}

}  // namespace tidewell
