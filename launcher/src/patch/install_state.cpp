#include "patch/install_state.hpp"

#include <mutex>

#include "patch/file_time.hpp"
#include "platform/file_io.hpp"
#include "platform/text.hpp"

namespace tidewell {
namespace {

// Serialises every write of the file in this process, with the read that
// precedes it.
std::mutex state_lock;

// The new state is written here first, then renamed over the file. The name
// is the file's own with a trailing dot, which the install-path gate refuses
// like the file itself, so no manifest path can ever name it.
constexpr std::string_view staging_suffix = ".";

std::filesystem::path state_path(const std::filesystem::path& root) { return root / install_state_file_name; }

// Writes the new state beside the file and renames it over the file: a
// reader sees the old state or the new one, never a part of either.
std::expected<void, IoError> replace_file(const std::filesystem::path& root, std::string_view bytes) {
  const std::filesystem::path target = state_path(root);
  std::filesystem::path staging = target;
  staging += staging_suffix;
  return replace_file_atomically(target, staging, bytes);
}

std::expected<void, IoError> write_unlocked(const std::filesystem::path& root, const InstallState& state) {
  std::error_code error;
  std::filesystem::create_directories(root, error);
  if (error) return std::unexpected(IoError::from_errno(error.value()));
  return replace_file(root, install_state_to_json(state));
}

}  // namespace

InstallState read_install_state(const std::filesystem::path& root) {
  const auto text = read_whole_file(state_path(root));
  if (!text) return {};
  return install_state_from_json(*text);
}

std::expected<void, IoError> write_install_state(const std::filesystem::path& root, const InstallState& state) {
  const std::lock_guard lock(state_lock);
  return write_unlocked(root, state);
}

std::expected<void, IoError> update_install_state(const std::filesystem::path& root,
                                                  const std::function<void(InstallState&)>& change) {
  const std::lock_guard lock(state_lock);
  InstallState state = read_install_state(root);
  change(state);
  return write_unlocked(root, state);
}

std::expected<void, IoError> update_install_state(const std::filesystem::path& root, const RealmEndpoint& realm) {
  return update_install_state(root, [&realm](InstallState& state) { state.realm = realm; });
}

KnownFile file_stamp(std::string_view path, std::string_view sha256, const std::filesystem::path& installed) {
  KnownFile record{std::string(path), text::ascii_lower(sha256), 0, 0};
  struct stat metadata {};
  if (::stat(installed.c_str(), &metadata) == 0) {
    record.modified = modification_stamp(metadata);
    record.size = static_cast<std::uint64_t>(metadata.st_size);
  }
  return record;
}

KnownFileIndex index_known_files(const std::vector<KnownFile>& files) {
  KnownFileIndex index;
  index.reserve(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) index.try_emplace(files[i].path, i);
  return index;
}

void record_known_file(std::vector<KnownFile>& files, KnownFileIndex& index, KnownFile record) {
  if (const auto found = index.find(record.path); found != index.end()) {
    files[found->second] = std::move(record);
    return;
  }
  index.emplace(record.path, files.size());
  files.push_back(std::move(record));
}

}  // namespace tidewell
