#include "patch/update_plan.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

// A temporary install folder with helpers to lay out files and records.
class InstallFolder : public ::testing::Test {
 protected:
  test::TempDir dir;
  fs::path root = dir.path();
  InstallState state;

  void put(const std::string& path, std::size_t size, std::int64_t mtime = 1'600'000'000) {
    const fs::path file = root / path;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::string(size, 'x');
    const timespec times[2] = {{0, UTIME_OMIT}, {mtime, 500}};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
  }

  void record(const std::string& path, const std::string& sha256, const std::string& on_disk = "") {
    state.files.push_back(file_stamp(path, sha256, root / (on_disk.empty() ? path : on_disk)));
  }

  static ManifestFile file(std::string path, std::uint64_t size, std::string sha256 = "aa", bool seed = false) {
    return {std::move(path), std::move(sha256), size, "u", {}, false, seed};
  }
};

TEST_F(InstallFolder, PlansEveryReason) {
  put("wrong-size.bin", 3);
  put("unrecorded.bin", 5);
  put("touched.bin", 5);
  record("touched.bin", "aa");
  put("touched.bin", 5, 1'700'000'000);
  put("record-size.bin", 5);
  record("record-size.bin", "aa");
  state.files.back().size = 4;
  put("digest.bin", 5);
  record("digest.bin", "bb");
  put("case.bin", 5);
  record("case.bin", "ABCDEF");
  put("data/a.bin", 5);
  record("data\\a.bin", "aa", "data/a.bin");
  record("Data/a.bin", "aa", "data/a.bin");
  put("twice.bin", 5);
  record("twice.bin", "cc");
  record("twice.bin", "aa");
  put("seed.ini", 9);
  fs::create_directories(root / "folder");
  fs::create_symlink(root / "case.bin", root / "link.bin");
  record("link.bin", "abcdef");
  fs::create_symlink(root / "nowhere", root / "dangling.bin");

  const Manifest manifest{1,
                          {},
                          {},
                          {
                              file("missing.bin", 5),
                              file("../outside.bin", 5),
                              file(".launcher-state.json", 5),
                              file("wrong-size.bin", 5),
                              file("unrecorded.bin", 5),
                              file("touched.bin", 5),
                              file("record-size.bin", 5),
                              file("digest.bin", 5),
                              file("case.bin", 5, "abcDEF"),
                              file("data/a.bin", 5),
                              file("twice.bin", 5),
                              file("seed.ini", 5, "aa", true),
                              file("absent-seed.ini", 5, "aa", true),
                              file("folder", 5),
                              file("link.bin", 5, "ABCDEF"),
                              file("dangling.bin", 5),
                          }};
  std::vector<std::pair<std::string, PlanReason>> planned;
  for (const auto& entry : plan_patch(manifest, state, root))
    planned.emplace_back(entry.manifest_file.path, entry.reason);

  const std::vector<std::pair<std::string, PlanReason>> expected = {
      {"missing.bin", PlanReason::Missing},          {"../outside.bin", PlanReason::Missing},
      {".launcher-state.json", PlanReason::Missing}, {"wrong-size.bin", PlanReason::SizeDiffers},
      {"unrecorded.bin", PlanReason::Unverified},    {"touched.bin", PlanReason::Unverified},
      {"record-size.bin", PlanReason::Unverified},   {"digest.bin", PlanReason::DigestDiffers},
      {"data/a.bin", PlanReason::Unverified},        {"twice.bin", PlanReason::DigestDiffers},
      {"absent-seed.ini", PlanReason::Missing},      {"folder", PlanReason::SizeDiffers},
      {"dangling.bin", PlanReason::Missing},
  };
  EXPECT_EQ(planned, expected);
}

TEST_F(InstallFolder, EntriesCarryTheWholeManifestFile) {
  const ManifestFile wanted{"a\\b.bin", "AB", 7, "https://cdn.example/b", {"windows-x86_64"}, true, false};
  const auto plan = plan_patch(Manifest{1, {}, {}, {wanted}}, {}, root);
  EXPECT_EQ(plan, (std::vector<PlanEntry>{{wanted, PlanReason::Missing}}));
}

TEST_F(InstallFolder, ListsOnlyUnclaimedRegularFilesOnce) {
  for (const char* name : {"old.txt", "KEEP.bin", "sub/keep2.bin", "bin/linux-game", "other-platform.bin", "A.txt",
                           "a.TXT", "d/x.txt", "ΟΔΟΣ", "Straße.dat"})
    put(name, 1);
  fs::create_directories(root / "dir");
  fs::create_symlink(root / "old.txt", root / "link");
  fs::create_directory_symlink(root / "dir", root / "dirlink");

  Manifest manifest{1,
                    {{"linux", "bin/linux-game"}, {"windows-x86_64", "game.exe"}},
                    {
                        "gone.txt",
                        "dir",
                        "link",
                        "dirlink",
                        "../old.txt",
                        ".patch-tmp/x",
                        "keep.bin",
                        "sub\\Keep2.bin",
                        "bin/linux-game",
                        "old.txt",
                        "other-platform.bin",
                        "A.txt",
                        "a.TXT",
                        "d\\x.txt",
                        "d/x.txt",
                        "./old.txt",
                        "ΟΔΟΣ",
                        "Straße.dat",
                    },
                    {file("keep.bin", 1), file("sub/KEEP2.bin", 1), file("οδος", 1)}};

  const auto removals = list_removals(manifest, root);
  const std::vector<fs::path> expected = {
      root / "old.txt", root / "other-platform.bin", root / "A.txt", root / "d" / "x.txt", root / "Straße.dat",
  };
  EXPECT_EQ(removals, expected);
  // Nothing was deleted.
  EXPECT_TRUE(fs::exists(root / "old.txt"));

  manifest.remove.clear();
  EXPECT_TRUE(list_removals(manifest, root).empty());
}

TEST_F(InstallFolder, SummaryCountsPlannedFilesAndRemovals) {
  put("unverified.bin", 5);
  put("retired-1", 1);
  put("retired-2", 1);
  const Manifest manifest{12, {}, {"retired-1", "retired-2"}, {file("missing.bin", 10), file("unverified.bin", 5)}};
  EXPECT_EQ(summarize_update_plan(manifest, root), (UpdatePlan{12, 4, 15}));
  EXPECT_EQ(update_plan_to_json({12, 4, 15}).dump(), R"({"version":12,"files":4,"bytes":15})");

  EXPECT_EQ(summarize_update_plan(Manifest{3, {}, {}, {}}, root), (UpdatePlan{3, 0, 0}));
}

TEST_F(InstallFolder, UpToDateFilesAfterRecordingAndHugeSizesSaturate) {
  put("a.bin", 5);
  ASSERT_TRUE(write_install_state(root, {1, {file_stamp("a.bin", "AA", root / "a.bin")}, std::nullopt, std::nullopt})
                  .has_value());
  EXPECT_EQ(summarize_update_plan(Manifest{2, {}, {}, {file("a.bin", 5, "aa")}}, root), (UpdatePlan{2, 0, 0}));

  const std::uint64_t huge = 0xFFFF'FFFF'FFFF'FFF0u;
  const auto plan = plan_patch(Manifest{2, {}, {}, {file("x", huge), file("y", huge)}}, {}, root);
  EXPECT_EQ(planned_bytes(plan), 0xFFFF'FFFF'FFFF'FFFFu);
}

}  // namespace
}  // namespace tidewell
