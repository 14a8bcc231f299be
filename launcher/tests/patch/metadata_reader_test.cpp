#include "patch/metadata_reader.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

TEST(MetadataReader, AgreesWithStatAcrossFolderChanges) {
  test::TempDir dir;
  const fs::path root = dir.path();
  fs::create_directories(root / "a" / "b");
  std::ofstream(root / "a" / "one") << "1";
  std::ofstream(root / "a" / "b" / "two") << "22";
  std::ofstream(root / "top") << "333";
  fs::create_directory_symlink(root / "a", root / "link");
  fs::create_symlink(root / "top", root / "a" / "to-top");

  const std::vector<fs::path> paths = {
      root / "a" / "one",
      root / "a" / "missing",
      root / "a" / "b" / "two",
      root / "a" / "one",
      root / "nowhere" / "x",
      root / "nowhere" / "y",
      root / "top" / "x",
      root / "link" / "one",
      root / "a" / "to-top",
      root / "top",
      "/",
      root / "a" / "b",
  };
  MetadataReader reader;
  for (const auto& path : paths) {
    struct stat expected {};
    struct stat actual {};
    const bool exists = ::stat(path.c_str(), &expected) == 0;
    ASSERT_EQ(reader.read(path, actual), exists) << path;
    if (exists) {
      EXPECT_EQ(actual.st_ino, expected.st_ino) << path;
      EXPECT_EQ(actual.st_size, expected.st_size) << path;
    }
  }
}

}  // namespace
}  // namespace tidewell
