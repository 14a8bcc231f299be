#include "patch/update_plan.hpp"

#include <sys/stat.h>

#include <optional>
#include <string_view>
#include <unordered_map>

#include "game/safe_path.hpp"
#include "patch/file_time.hpp"
#include "patch/metadata_reader.hpp"
#include "patch/saturating.hpp"
#include "platform/text.hpp"

namespace tidewell {
namespace {

// Known-file path text -> the first record of that path.
using RecordIndex = std::unordered_map<std::string_view, const KnownFile*>;

std::optional<std::string> path_key(const std::filesystem::path& root, std::string_view text) {
  const auto resolved = resolve_install_path(root, text);
  if (!resolved) return std::nullopt;
  return install_path_key(*resolved);
}

// Judges one present, non-seed file; none when it is up to date.

std::optional<PlanReason> judge_present_file(const ManifestFile& file, const struct stat& metadata,
                                             const RecordIndex& index) {
  const auto size = static_cast<std::uint64_t>(metadata.st_size);
  if (size != file.size) return PlanReason::SizeDiffers;
  const auto found = index.find(file.path);
  if (found == index.end()) return PlanReason::Unverified;
  const KnownFile& record = *found->second;
  if (record.size != size || record.modified != modification_stamp(metadata)) return PlanReason::Unverified;
  if (text::equals_ignoring_ascii_case(record.sha256, file.sha256)) return std::nullopt;
  return PlanReason::DigestDiffers;
}

}  // namespace

std::vector<PlanEntry> plan_patch(const Manifest& manifest, const InstallState& state,
                                  const std::filesystem::path& root) {
  RecordIndex index;
  index.reserve(state.files.size());
  for (const KnownFile& record : state.files) index.try_emplace(record.path, &record);

  MetadataReader reader;
  std::vector<PlanEntry> plan;
  for (const ManifestFile& file : manifest.files) {
    const auto resolved = resolve_install_path(root, file.path);
    struct stat metadata {};
    if (!resolved || !reader.read(*resolved, metadata)) {
      plan.push_back({file, PlanReason::Missing});
      continue;
    }
    if (file.seed) continue;
    if (const auto reason = judge_present_file(file, metadata, index)) plan.push_back({file, *reason});
  }
  return plan;
}

void manifest_path_set(const std::vector<ManifestFile>& files, const std::filesystem::path& root, PathKeySet& set) {
  for (const ManifestFile& file : files) {
    if (auto key = path_key(root, file.path)) set.insert(std::move(*key));
  }
}

void executable_path_set(const json::LastWinsMap<std::string>& executables, const std::filesystem::path& root,
                         PathKeySet& set) {
  for (const auto& [platform, path] : executables) {
    if (auto key = path_key(root, path)) set.insert(std::move(*key));
  }
}

std::vector<std::filesystem::path> list_removals(const Manifest& manifest, const std::filesystem::path& root) {
  std::vector<std::filesystem::path> removals;
  if (manifest.remove.empty()) return removals;

  PathKeySet keep;
  manifest_path_set(manifest.files, root, keep);
  executable_path_set(manifest.executables, root, keep);

  PathKeySet listed;
  for (const std::string& entry : manifest.remove) {
    auto resolved = resolve_install_path(root, entry);
    if (!resolved) continue;
    struct stat metadata {};
    if (::lstat(resolved->c_str(), &metadata) != 0) continue;
    if (S_ISDIR(metadata.st_mode) || S_ISLNK(metadata.st_mode)) continue;
    std::string key = install_path_key(*resolved);
    if (keep.contains(key) || !listed.insert(std::move(key)).second) continue;
    removals.push_back(std::move(*resolved));
  }
  return removals;
}

std::uint64_t planned_bytes(const std::vector<PlanEntry>& plan) {
  std::uint64_t bytes = 0;
  for (const PlanEntry& entry : plan) bytes = saturating_add(bytes, entry.manifest_file.size);
  return bytes;
}

UpdatePlan summarize_update_plan(const Manifest& manifest, const std::filesystem::path& root) {
  const InstallState state = read_install_state(root);
  const auto plan = plan_patch(manifest, state, root);
  const auto removals = list_removals(manifest, root);
  return {manifest.version, plan.size() + removals.size(), planned_bytes(plan)};
}

nlohmann::ordered_json update_plan_to_json(const UpdatePlan& plan) {
  nlohmann::ordered_json json;
  json["version"] = plan.version;
  json["files"] = plan.files;
  json["bytes"] = plan.bytes;
  return json;
}

std::string install_path_key(const std::filesystem::path& resolved) {
  return text::to_lower(text::lossy_utf8(resolved.native()));
}

}  // namespace tidewell
