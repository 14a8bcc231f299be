/*
 * Picks the game's install folder from three sources, in priority order. Only the launcher's own
 * folder is checked on disk, for one of the marker files; the variable and the application-data
 * folder are taken as given.
 */
#include "game/install_dir.hpp"

#include <sys/stat.h>

#include <array>

#include "platform/folders.hpp"
#include "platform/text.hpp"

namespace tidewell {
namespace {

constexpr std::array<const char*, 3> marker_files = {"qvclient.exe", "Runeharbor.dat", "Marrowfell.dat"};
constexpr const char* app_data_folder_name = "Runeharbor Online";

// stat follows links, so a link to a file counts, while a link to a folder or a dangling link does
// not.
bool is_existing_non_folder(const std::filesystem::path& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

bool any_marker_exists(const std::filesystem::path& folder) {
  for (const char* marker : marker_files) {
    if (is_existing_non_folder(folder / marker)) return true;
  }
  return false;
}

std::filesystem::path choose_install_dir(const InstallDirSources& sources) {
  const auto& variable = sources.install_variable;
  // A value of only blanks falls through to the next source, but a non-blank value is returned
  // untrimmed.
  if (variable.present() && !text::trim(variable.value).empty()) return variable.value;

  if (sources.executable && sources.executable->has_parent_path()) {
    const auto own_folder = sources.executable->parent_path();
    if (any_marker_exists(own_folder)) return own_folder;
  }

  if (sources.local_app_data) return *sources.local_app_data / app_data_folder_name;

  return ".";
}

std::filesystem::path default_install_dir() {
  return choose_install_dir({env::read("TIDEWELL_LAUNCHER_INSTALL"), folders::executable_path(),
                             folders::local_app_data()});
}

}  // namespace tidewell
