/*
 * Checks an install-relative path by text alone and joins it under the root. It refuses empty,
 * absolute, drive-prefixed, parent-climbing and reserved names. Separators are unified first, then
 * the path is split into names with empty and "." names dropped, and the first name is compared
 * the way Windows compares names.
 */
#include "game/safe_path.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/folders.hpp"
#include "platform/text.hpp"

namespace tidewell {
namespace {

constexpr std::array<std::string_view, 2> reserved_first_names{".patch-tmp", ".launcher-state.json"};
constexpr std::array<std::string_view, 2> reserved_single_names{"tidewell-launcher", "tidewell-launcher.exe"};

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "C:" with anything after it: a Windows drive designator.
bool begins_with_drive(std::string_view text) { return text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':'; }

// The name as Windows compares it: trailing dots and blanks dropped, ASCII
// letters lower-cased.
std::string comparable_name(std::string_view name) {
  // For "Setup.EXE. " the last kept character is the final E, which gives "setup.exe"; a name made
  // only of dots and blanks becomes empty.
  const auto end = name.find_last_not_of(". ");
  return text::ascii_lower(end == std::string_view::npos ? std::string_view{} : name.substr(0, end + 1));
}

bool contains(const auto& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::string_view message(PathCheckError error) {
  switch (error) {
    case PathCheckError::Empty:
      return "is empty";
    case PathCheckError::NotRelative:
      return "is not a relative path";
    case PathCheckError::ParentDir:
      return "contains a parent-directory component";
    case PathCheckError::Outside:
      return "resolves outside the install directory";
    case PathCheckError::Reserved:
      return "names a file the launcher keeps for itself";
  }
  // Reached only for a value outside the listed enumerators.
  return "is empty";
}

const std::optional<std::string>& launcher_exe_name() {
  // A function-local static, so the lookup runs once and every later call shares its result; C++
  // makes its initialisation thread-safe.
  static const std::optional<std::string> name = []() -> std::optional<std::string> {
    const auto path = folders::executable_path();
    if (!path || !path->has_filename()) return std::nullopt;
    return text::ascii_lower(text::lossy_utf8(path->filename().native()));
  }();
  return name;
}

std::expected<std::filesystem::path, PathCheckError> resolve_install_path(const std::filesystem::path& root,
                                                                          std::string_view relative,
                                                                          ExeNameSource exe_name) {
  std::string slashed(relative);
  // Backslashes become slashes first, so "Data\..\x" is refused for its ".." just like
  // "Data/../x".
  std::replace(slashed.begin(), slashed.end(), '\\', '/');

  const std::string_view trimmed = text::trim(slashed);
  if (trimmed.empty()) return std::unexpected(PathCheckError::Empty);
  // A NUL would cut the path short at the operating system.
  if (trimmed.front() == '/' || begins_with_drive(trimmed) || trimmed.find('\0') != std::string_view::npos)
    return std::unexpected(PathCheckError::NotRelative);

  std::vector<std::string_view> names;
  bool replaces_root = false;  // a later name with a drive designator starts a new path
  // Runs one step past the last slash so the final name is read; for "a//./b" the names are "a"
  // and "b".
  for (std::size_t start = 0; start <= trimmed.size();) {
    const std::size_t end = std::min(trimmed.find('/', start), trimmed.size());
    const std::string_view element = trimmed.substr(start, end - start);
    start = end + 1;
    if (element.empty() || element == ".") continue;
    if (element == "..") return std::unexpected(PathCheckError::ParentDir);
    // A drive on a later name, as in "data/C:x", is only noted here; its refusal as Outside comes
    // after the reserved-name checks.
    if (begins_with_drive(element)) replaces_root = true;
    names.push_back(element);
  }
  if (names.empty()) return std::unexpected(PathCheckError::Empty);

  const std::string first = comparable_name(names.front());
  if (contains(reserved_first_names, first)) return std::unexpected(PathCheckError::Reserved);
  // Launcher executables are reserved only as a single name at the root, so
  // "tools/tidewell-launcher" passes.
  if (names.size() == 1 && !first.empty()) {
    if (contains(reserved_single_names, first)) return std::unexpected(PathCheckError::Reserved);
    if (const auto& own = exe_name(); own && *own == first) return std::unexpected(PathCheckError::Reserved);
  }

  if (replaces_root) return std::unexpected(PathCheckError::Outside);

  std::filesystem::path result = root;
  for (const std::string_view name : names) result /= name;
  return result;
}

}  // namespace tidewell
