/*
 * Tests resolve_install_path, which either turns a relative name into a path under the install
 * root or names the check it fails. The own-name provider is passed as a function, so tests can
 * fix the running executable's name. Without one, launcher_exe_name is used.
 */
#include "game/safe_path.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tidewell {
namespace {

namespace fs = std::filesystem;

// Stands in for the running executable's name, so that play.exe is reserved as a whole path.
const std::optional<std::string>& running_as_play() {
  static const std::optional<std::string> name = "play.exe";
  return name;
}

const std::optional<std::string>& unknown_name() {
  static const std::optional<std::string> name;
  return name;
}

const fs::path root = "/games/runeharbor";

struct Refusal {
  std::string text;
  PathCheckError error;
};

TEST(SafePath, RefusesInTheOrderOfItsChecks) {
  // Outer white space is trimmed and "." steps are dropped, so "./." is empty. A root or a drive
  // form (one letter and a colon) at the start is not relative; later in the path it is outside.
  // Reserved names match regardless of case and after trailing dots and spaces are cut, so the
  // first step of ".patch-tmp . ./x" is reserved. The temp folder and the state file are reserved
  // as the first step. The launcher names and the own name are reserved only as the whole path.
  const std::vector<Refusal> cases = {
      {"", PathCheckError::Empty},
      {" \t\u3000 ", PathCheckError::Empty},
      {".", PathCheckError::Empty},
      {"./", PathCheckError::Empty},
      {"./.", PathCheckError::Empty},
      {".\\.//", PathCheckError::Empty},
      {"/etc/passwd", PathCheckError::NotRelative},
      {"\\x", PathCheckError::NotRelative},
      {"\\\\server\\share\\x", PathCheckError::NotRelative},
      {"\\\\?\\C:\\x", PathCheckError::NotRelative},
      {"C:x", PathCheckError::NotRelative},
      {"c:\\x", PathCheckError::NotRelative},
      {"z:", PathCheckError::NotRelative},
      {"  /x  ", PathCheckError::NotRelative},
      {std::string("a\0b", 3), PathCheckError::NotRelative},
      {"..", PathCheckError::ParentDir},
      {"../x", PathCheckError::ParentDir},
      {"..\\x", PathCheckError::ParentDir},
      {"a/../b", PathCheckError::ParentDir},
      {".patch-tmp/../../x", PathCheckError::ParentDir},  // the walk fails before the names are looked at
      {"a/C:x", PathCheckError::Outside},
      {"./C:x", PathCheckError::Outside},
      {"a/b/z:/c", PathCheckError::Outside},
      {".patch-tmp", PathCheckError::Reserved},
      {".PATCH-TMP/x", PathCheckError::Reserved},
      {"./.launcher-state.json", PathCheckError::Reserved},
      {".patch-tmp. ", PathCheckError::Reserved},
      {".patch-tmp . ./x", PathCheckError::Reserved},
      {".launcher-state.json/C:x", PathCheckError::Reserved},  // reserved wins over outside
      {"tidewell-launcher", PathCheckError::Reserved},
      {"TIDEWELL-LAUNCHER.EXE", PathCheckError::Reserved},
      {"tidewell-launcher.exe.", PathCheckError::Reserved},
      {"./tidewell-launcher", PathCheckError::Reserved},
      {"play.EXE", PathCheckError::Reserved},
      {"Play.exe.", PathCheckError::Reserved},
      {"./play.exe/", PathCheckError::Reserved},
  };
  for (const auto& c : cases) {
    const auto resolved = resolve_install_path(root, c.text, &running_as_play);
    // The message is built only when the assertion fails, that is when a value exists, so the
    // dereference is valid.
    ASSERT_FALSE(resolved.has_value()) << '"' << c.text << "\" resolved to " << *resolved;
    EXPECT_EQ(resolved.error(), c.error) << '"' << c.text << '"';
  }
}

struct Accepted {
  std::string text;
  fs::path expected;
};

TEST(SafePath, JoinsAcceptedNamesAsWritten) {
  // Backslashes split steps, empty steps vanish and inner spaces stay ("a " in "a //b"). Dots
  // count only as whole steps, and only a single letter before a colon makes a drive, so "...", ".
  // .", "ab:c" and "1:x" are plain names.
  const std::vector<Accepted> cases = {
      {"  a\\b/c\t", root / "a" / "b" / "c"},
      {"a //b", root / "a " / "b"},
      {"./a/./b/", root / "a" / "b"},
      {"...", root / "..."},
      {"a../b.", root / "a.." / "b."},
      {"ab:c", root / "ab:c"},
      {"1:x", root / "1:x"},
      {"x/.patch-tmp", root / "x" / ".patch-tmp"},
      {"data/.launcher-state.json", root / "data" / ".launcher-state.json"},
      {".patch-tmpx", root / ".patch-tmpx"},
      {"bin/tidewell-launcher.exe", root / "bin" / "tidewell-launcher.exe"},
      {"tidewell-launcher/x", root / "tidewell-launcher" / "x"},
      {"Play", root / "Play"},
      {"bin/play.exe", root / "bin" / "play.exe"},
      {". .", root / ". ."},
      {"Données/é.bin", root / "Données" / "é.bin"},
  };
  for (const auto& c : cases) {
    const auto resolved = resolve_install_path(root, c.text, &running_as_play);
    ASSERT_TRUE(resolved.has_value()) << '"' << c.text << "\": " << message(resolved.error());
    EXPECT_EQ(*resolved, c.expected) << '"' << c.text << '"';
  }
}

TEST(SafePath, AnUnknownOwnNameMatchesNothing) {
  // With no own name, play.exe is allowed, but the launcher's names stay reserved.
  EXPECT_TRUE(resolve_install_path(root, "play.exe", &unknown_name).has_value());
  EXPECT_FALSE(resolve_install_path(root, "tidewell-launcher.exe", &unknown_name).has_value());
}

TEST(SafePath, TheRunningExecutablesOwnNameIsReserved) {
  // The default name comes from /proc/self/exe, here the test binary. It is refused alone and
  // allowed below a folder.
  const auto& own = launcher_exe_name();
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(*own, fs::read_symlink("/proc/self/exe").filename().string());
  EXPECT_EQ(resolve_install_path(root, *own).error(), PathCheckError::Reserved);
  EXPECT_TRUE(resolve_install_path(root, "sub/" + *own).has_value());
}

TEST(SafePath, Messages) {
  EXPECT_EQ(message(PathCheckError::Empty), "is empty");
  EXPECT_EQ(message(PathCheckError::NotRelative), "is not a relative path");
  EXPECT_EQ(message(PathCheckError::ParentDir), "contains a parent-directory component");
  EXPECT_EQ(message(PathCheckError::Outside), "resolves outside the install directory");
  EXPECT_EQ(message(PathCheckError::Reserved), "names a file the launcher keeps for itself");
}

}  // namespace
}  // namespace tidewell
