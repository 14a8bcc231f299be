#pragma once
// Which files of a release must be fetched or checked before the install
// folder matches the manifest, and which retired files are to be deleted.
// Planning only looks at metadata: it reads no file content and changes
// nothing.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_set>
#include <vector>

#include "patch/install_state.hpp"
#include "patch/manifest.hpp"

namespace tidewell {

enum class PlanReason {
  Missing,        // refused by the install-path gate, or nothing readable at the path
  SizeDiffers,    // another size on disk than the manifest's
  Unverified,     // right size, but no install-state record vouches for the file
  DigestDiffers,  // a record vouches for the file, with another digest than the manifest's
};

struct PlanEntry {
  ManifestFile manifest_file;
  PlanReason reason = PlanReason::Missing;

  bool operator==(const PlanEntry&) const = default;
};

// The answer of check_update.
struct UpdatePlan {
  std::uint64_t version = 0;  // the manifest's build number
  std::uint64_t files = 0;    // files to fetch or verify, plus files to delete
  std::uint64_t bytes = 0;    // total size of the files to fetch or verify

  bool operator==(const UpdatePlan&) const = default;
};

// The plan, in the order of the manifest's files.
std::vector<PlanEntry> plan_patch(const Manifest& manifest, const InstallState& state,
                                  const std::filesystem::path& root);

// The regular files that the manifest's `remove` retires and that no file or
// executable of the manifest still claims, in `remove` order, each once.
std::vector<std::filesystem::path> list_removals(const Manifest& manifest, const std::filesystem::path& root);

// A path's identity for the keep set: the resolved path, lower-cased by the
// full Unicode rules. Refused paths have no key.
std::string install_path_key(const std::filesystem::path& resolved);
using PathKeySet = std::unordered_set<std::string>;
void manifest_path_set(const std::vector<ManifestFile>& files, const std::filesystem::path& root, PathKeySet& set);
void executable_path_set(const json::LastWinsMap<std::string>& executables, const std::filesystem::path& root,
                         PathKeySet& set);

// Sum of the manifest sizes of the planned files, whatever their reason.
std::uint64_t planned_bytes(const std::vector<PlanEntry>& plan);

UpdatePlan summarize_update_plan(const Manifest& manifest, const std::filesystem::path& root);

// {"version": ..., "files": ..., "bytes": ...}
nlohmann::ordered_json update_plan_to_json(const UpdatePlan& plan);

}  // namespace tidewell
