#pragma once
// Where the running program and the user's application data live.

#include <filesystem>
#include <optional>

namespace tidewell::folders {

// Full path of the running executable, or none when it cannot be read.
std::optional<std::filesystem::path> executable_path();

// The user's local application-data folder: $XDG_DATA_HOME, else
// $HOME/.local/share; none when neither is known.
std::optional<std::filesystem::path> local_app_data();

}  // namespace tidewell::folders
