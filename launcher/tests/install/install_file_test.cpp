/*
 * Tests install_downloaded_file, which hashes a downloaded file and moves it onto its target only
 * when the digest matches, and remove_patch_tmp, which deletes the .patch-tmp folder. After a
 * mismatch the download is deleted and any old target is kept. When the target is a folder, the
 * download is kept and the folder is untouched. A missing download creates no target.
 */
#include "install/install_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

// SHA-256 of "payload".
constexpr std::string_view payload_digest = "239f59ed55e737c77147cf55ad0c1b030b6d7ee748a7426952f9b852d5a935e5";

void write(const fs::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct InstallCase {
  std::string name;
  std::string expected_digest;
  std::string target;                   // relative to the install root
  std::optional<std::string> existing;  // content already at the target
  bool installs;
};

// Hex digests match regardless of case, but a length other than 64 or a non-ASCII character never
// matches. The mismatch error carries the expected digest as given and the actual one in lower
// case. Missing folders on the way to the target are created.
TEST(InstallDownloadedFile, Table) {
  const std::string upper = "239F59ED55E737C77147CF55AD0C1B030B6D7EE748A7426952F9B852D5A935E5";
  const std::vector<InstallCase> cases = {
      {"lower-case digest, nothing at the target", std::string(payload_digest), "a.bin", std::nullopt, true},
      {"upper-case digest, over an old file", upper, "a.bin", "old content", true},
      {"into folders that do not exist yet", std::string(payload_digest), "x/y/z.bin", std::nullopt, true},
      {"a longer digest never matches", std::string(payload_digest) + "0", "a.bin", "old", false},
      {"a shorter digest never matches", std::string(payload_digest.substr(0, 63)), "a.bin", std::nullopt, false},
      {"a non-ASCII digest never matches", "\xC3\xA9" + std::string(payload_digest.substr(2)), "a.bin", "old", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    fs::create_directories(dir.path() / ".patch-tmp");
    const fs::path temp = dir.path() / ".patch-tmp" / "0-download";
    const fs::path target = dir.path() / c.target;
    write(temp, "payload");
    if (c.existing) write(target, *c.existing);

    const auto installed = install_downloaded_file(temp, target, c.expected_digest, true);
    EXPECT_FALSE(fs::exists(temp));  // moved, or deleted after a mismatch
    if (c.installs) {
      ASSERT_TRUE(installed.has_value());
      EXPECT_EQ(read(target), "payload");
    } else {
      ASSERT_FALSE(installed.has_value());
      EXPECT_EQ(std::get<DigestMismatch>(installed.error()),
                (DigestMismatch{c.expected_digest, std::string(payload_digest)}));
      EXPECT_EQ(fs::exists(target), c.existing.has_value());
      if (c.existing) {
        EXPECT_EQ(read(target), *c.existing);
      }
    }
  }
}

TEST(InstallDownloadedFile, AnExecutableFileCanBeStartedOnceInPlace) {
  test::TempDir dir;
  // The last argument decides the execute permission. The same temp name can be reused because
  // each install moves it away.
  for (const bool exec : {true, false}) {
    const fs::path temp = dir.path() / "t";
    const fs::path target = dir.path() / (exec ? "qvclient.exe" : "data.pak");
    write(temp, "payload");
    ASSERT_TRUE(install_downloaded_file(temp, target, payload_digest, exec).has_value());
    EXPECT_EQ(::access(target.c_str(), X_OK) == 0, exec) << target;
  }
}

TEST(InstallDownloadedFile, AFolderAtTheTargetFailsAndKeepsTheDownload) {
  test::TempDir dir;
  const fs::path temp = dir.path() / "t";
  write(temp, "payload");
  fs::create_directories(dir.path() / "target" / "inside");
  // A link to the folder is refused like the folder itself, with EISDIR. The download and the
  // folder's content both survive.
  fs::create_directory_symlink(dir.path() / "target", dir.path() / "link");

  for (const char* name : {"target", "link"}) {
    const auto installed = install_downloaded_file(temp, dir.path() / name, payload_digest, false);
    ASSERT_FALSE(installed.has_value()) << name;
    EXPECT_EQ(std::get<IoError>(installed.error()).code, EISDIR) << name;
    EXPECT_EQ(read(temp), "payload");
    EXPECT_TRUE(fs::is_directory(dir.path() / "target" / "inside"));
  }
}

TEST(InstallDownloadedFile, AnUnreadableDownloadIsAnIoError) {
  test::TempDir dir;
  // A missing download fails as not_found and creates no target.
  const auto installed = install_downloaded_file(dir.path() / "missing", dir.path() / "a", payload_digest, false);
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(std::get<IoError>(installed.error()).kind, IoError::Kind::not_found);
  EXPECT_FALSE(fs::exists(dir.path() / "a"));
}

// Succeeds when there is no .patch-tmp, removes nested content when there is one, and leaves other
// files alone.
TEST(RemovePatchTmp, RemovesTheFolderOrNothing) {
  test::TempDir dir;
  write(dir.path() / "keep", "k");
  EXPECT_TRUE(remove_patch_tmp(dir.path()).has_value());
  EXPECT_TRUE(fs::exists(dir.path() / "keep"));

  fs::create_directories(dir.path() / ".patch-tmp" / "deep");
  write(dir.path() / ".patch-tmp" / "deep" / "1-abc", "x");
  EXPECT_TRUE(remove_patch_tmp(dir.path()).has_value());
  EXPECT_FALSE(fs::exists(dir.path() / ".patch-tmp"));
  EXPECT_TRUE(fs::exists(dir.path() / "keep"));
}

}  // namespace
}  // namespace tidewell
