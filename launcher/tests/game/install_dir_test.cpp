/*
 * Checks how choose_install_dir picks the game folder from an environment variable, the launcher
 * executable's location and an app-data folder. The first rule that yields a folder wins: a set,
 * non-blank variable, then the executable's folder when it holds a marker file, then a fixed
 * subfolder of app data, and last the current folder ".". Choosing only computes a path and leaves
 * the disk as it is.
 */
#include "game/install_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using State = env::Variable::State;

TEST(InstallDir, FirstRuleThatYieldsAFolderWins) {
  test::TempDir launcher_with_marker;
  // The marker cases use real files because the rule looks at the disk. Only the executable's
  // folder matters, so the launcher file itself is never created.
  std::ofstream(launcher_with_marker.path() / "Marrowfell.dat") << "x";
  test::TempDir launcher_with_folder_marker;
  fs::create_directory(launcher_with_folder_marker.path() / "qvclient.exe");
  test::TempDir launcher_with_link_marker;
  fs::create_symlink(launcher_with_marker.path() / "Marrowfell.dat", launcher_with_link_marker.path() / "Runeharbor.dat");
  test::TempDir launcher_with_dangling_link;
  fs::create_symlink("/nonexistent/target", launcher_with_dangling_link.path() / "qvclient.exe");

  const fs::path app_data = "/home/player/.local/share";
  const auto exe_in = [](const test::TempDir& dir) { return dir.path() / "tidewell-launcher"; };

  struct Case {
    const char* name;
    InstallDirSources sources;
    fs::path expected;
  };
  // The variable is returned as written, even padded with spaces or relative. A blank one (tab and
  // U+3000 count as blank), an empty one or one that is not Unicode falls through to the next
  // rule. With no app data, "tidewell-launcher" has no parent folder, so the result is ".".
  const Case cases[] = {
      {"variable as set", {{State::present, " /games/rh "}, exe_in(launcher_with_marker), app_data}, " /games/rh "},
      {"relative variable", {{State::present, "game"}, std::nullopt, std::nullopt}, "game"},
      {"blank variable", {{State::present, " \t\u3000"}, exe_in(launcher_with_marker), app_data}, launcher_with_marker.path()},
      {"empty variable", {{State::present, ""}, std::nullopt, app_data}, app_data / "Runeharbor Online"},
      {"variable not unicode", {{State::not_unicode, ""}, std::nullopt, app_data}, app_data / "Runeharbor Online"},
      {"marker file", {{}, exe_in(launcher_with_marker), app_data}, launcher_with_marker.path()},
      {"marker through a link", {{}, exe_in(launcher_with_link_marker), app_data}, launcher_with_link_marker.path()},
      {"folder is no marker", {{}, exe_in(launcher_with_folder_marker), app_data}, app_data / "Runeharbor Online"},
      {"dangling link is no marker", {{}, exe_in(launcher_with_dangling_link), app_data}, app_data / "Runeharbor Online"},
      {"no executable path", {{}, std::nullopt, app_data}, app_data / "Runeharbor Online"},
      {"executable without parent", {{}, fs::path("tidewell-launcher"), std::nullopt}, "."},
      {"nothing known", {{}, std::nullopt, std::nullopt}, "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_install_dir(c.sources), c.expected);
  }
}

TEST(InstallDir, ChoosingCreatesNothing) {
  test::TempDir data;
  // The app-data subfolder is returned although it does not exist.
  EXPECT_EQ(choose_install_dir({{}, std::nullopt, data.path()}), data.path() / "Runeharbor Online");
  EXPECT_FALSE(fs::exists(data.path() / "Runeharbor Online"));
}

}  // namespace
}  // namespace tidewell
