/*
 * Finds paths from the Linux /proc link of the process and from environment variables, and gives
 * nothing instead of an error when neither source answers.
 */
#include "platform/folders.hpp"

#include <system_error>

#include "platform/env.hpp"

namespace tidewell::folders {

std::optional<std::filesystem::path> executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path;
}

std::optional<std::filesystem::path> local_app_data() {
  // A set but empty XDG_DATA_HOME counts as unset and falls through to HOME.
  if (const auto xdg = env::read("XDG_DATA_HOME"); xdg.present() && !xdg.value.empty())
    return std::filesystem::path(xdg.value);
  if (const auto home = env::read("HOME"); home.present() && !home.value.empty())
    return std::filesystem::path(home.value) / ".local" / "share";
  return std::nullopt;
}

}  // namespace tidewell::folders
