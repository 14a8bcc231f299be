#pragma once
// The one gate every install-relative path passes before the patcher or the
// game runner touches the disk with it. Pure text and path work: the gate
// never looks at the disk.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell {

// Why a path was refused, in the order the checks run.
enum class PathCheckError { Empty, NotRelative, ParentDir, Outside, Reserved };

// "is empty", "is not a relative path", ... (placed after "it" by callers).
std::string_view message(PathCheckError error);

// The file name of the running launcher executable, ASCII-lowercased; none
// when it cannot be learnt. Computed once per process, on first need.
const std::optional<std::string>& launcher_exe_name();

// Where the gate learns the launcher's own file name (tests inject one).
using ExeNameSource = const std::optional<std::string>& (*)();

// Joins `relative` (a manifest or install-state path, "\" and "/" both
// separating names) below `root`, or refuses it.
std::expected<std::filesystem::path, PathCheckError> resolve_install_path(const std::filesystem::path& root,
                                                                          std::string_view relative,
                                                                          ExeNameSource exe_name = &launcher_exe_name);

}  // namespace tidewell
