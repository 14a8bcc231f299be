#pragma once
// `.launcher-state.json` in the install folder: what the launcher installed
// and which realm the player chose.
//
// Reading never fails: a missing or unusable file reads as the empty state.
// Every write replaces the file atomically, and every read-modify-write of it
// in this process runs under one lock, so two writers (select_realm and
// apply_update) never lose each other's changes or leave a torn file.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "api/realm_endpoint.hpp"
#include "platform/io_error.hpp"

namespace tidewell {

struct KnownFile {
  std::string path;    // the manifest path exactly as written
  std::string sha256;  // lower case when the launcher made the record; as read otherwise
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds since 1970

  bool operator==(const KnownFile&) const = default;
};

struct InstallState {
  std::uint64_t version = 0;
  std::vector<KnownFile> files;
  std::optional<std::string> client;  // install-relative path of the game executable
  std::optional<RealmEndpoint> realm;

  bool operator==(const InstallState&) const = default;
};

// The file's name, directly in the install folder.
inline constexpr std::string_view install_state_file_name = ".launcher-state.json";

InstallState read_install_state(const std::filesystem::path& root);

// Replaces the whole file with `state`.
std::expected<void, IoError> write_install_state(const std::filesystem::path& root, const InstallState& state);

// Reads the state, lets `change` edit it and writes it back, with no other
// write of the file in between. apply_update writes its new state this way,
// keeping the realm of the state read here, so that a realm chosen during
// the update survives.
std::expected<void, IoError> update_install_state(const std::filesystem::path& root,
                                                  const std::function<void(InstallState&)>& change);

// Remembers the chosen realm, keeping everything else as read.
std::expected<void, IoError> update_install_state(const std::filesystem::path& root, const RealmEndpoint& realm);

// The record of a file just installed or verified: size and time read from
// `installed` (0 when unreadable), the digest lower-cased.
KnownFile file_stamp(std::string_view path, std::string_view sha256, const std::filesystem::path& installed);

// Known-file path text -> position in the list (the first record of a path).
using KnownFileIndex = std::unordered_map<std::string, std::size_t>;

KnownFileIndex index_known_files(const std::vector<KnownFile>& files);

// Replaces the record of the same path where it stands, or appends it.
void record_known_file(std::vector<KnownFile>& files, KnownFileIndex& index, KnownFile record);

// The file's two forms, exposed for tests and benchmarks.
std::string install_state_to_json(const InstallState& state);
InstallState install_state_from_json(std::string_view text);

}  // namespace tidewell
