#include "platform/file_io.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/temp_dir.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

TEST(FileIo, ReplacesAFileWholeOrNotAtAll) {
  test::TempDir dir;
  const auto target = dir.path() / "state.json";
  const auto staging = dir.path() / "state.json.";
  std::ofstream(target) << "old";

  ASSERT_TRUE(replace_file_atomically(target, staging, "new", 0600).has_value());
  EXPECT_EQ(read_whole_file(target).value(), "new");
  EXPECT_FALSE(fs::exists(staging));
  struct stat info{};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  // A link planted where the copy is written is never followed.
  const auto elsewhere = dir.path() / "elsewhere";
  std::ofstream(elsewhere) << "untouched";
  fs::create_symlink(elsewhere, staging);
  EXPECT_FALSE(replace_file_atomically(target, staging, "newer").has_value());
  EXPECT_EQ(read_whole_file(target).value(), "new");
  EXPECT_EQ(read_whole_file(elsewhere).value(), "untouched");

  // A folder in the file's place fails and leaves no copy behind.
  const auto folder = dir.path() / "folder";
  fs::create_directory(folder);
  EXPECT_FALSE(replace_file_atomically(folder, dir.path() / "folder.", "x").has_value());
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_FALSE(fs::exists(dir.path() / "folder."));
}

TEST(FileIo, ReadsWholeFilesAndNamesTheFailure) {
  test::TempDir dir;
  const std::string big(200000, 'x');
  std::ofstream(dir.path() / "big") << big;
  EXPECT_EQ(read_whole_file(dir.path() / "big").value(), big);
  const auto missing = read_whole_file(dir.path() / "missing");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, IoError::Kind::not_found);
  EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tidewell
