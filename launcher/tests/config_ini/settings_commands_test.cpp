/*
 * Drives read_settings and write_settings against "config.ini" inside a fresh temporary folder per
 * test. The fixture writes and reads the file in binary mode so CR bytes and invalid UTF-8 reach
 * the code unchanged. The tests fix the fallback to defaults, the exact error messages, creation
 * of missing folders from the default text, byte-level preservation of everything else, and that a
 * save goes through a link and keeps its permissions. A final test shows that concurrent saves
 * never expose a partly written file.
 */
#include "config_ini/settings_commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "config_ini/config_file.hpp"
#include "support/temp_dir.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

// Each test owns its TempDir, which is dropped with the fixture, so no state passes between tests.
class SettingsCommands : public ::testing::Test {
 protected:
  fs::path config() const { return temp_.path() / "config.ini"; }

  // Binary mode keeps line endings exactly as given.
  void put(std::string_view text) const {
    std::ofstream out(config(), std::ios::binary);
    out << text;
  }

  std::string content() const {
    std::ifstream in(config(), std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
  }

  test::TempDir temp_;
};

// A missing file, or even a missing folder, is not an error: both read as the default settings.
TEST_F(SettingsCommands, MissingFileOrFolderReadsDefaults) {
  EXPECT_EQ(read_settings(temp_.path()), GameSettings{});
  EXPECT_EQ(read_settings(temp_.path() / "not" / "there"), GameSettings{});
}

TEST_F(SettingsCommands, ReadsTheSystemSection) {
  put("[SERVER]\nIP=a\n[system]\nScreenWidth = 1280\nSCREENHEIGHT=0800\nISWINDOWS=yes\nSOUND=off\n");
  EXPECT_EQ(read_settings(temp_.path()), (GameSettings{1280, 800, true, false, false}));
}

// Invalid UTF-8 is refused by both calls, and the save gives up before writing, so the file keeps
// its original bytes. A directory where the file should be gives EISDIR.
TEST_F(SettingsCommands, UnreadableFilesAreRefusedAndLeftAlone) {
  put("[SYSTEM]\nSOUND=\xff\n");
  EXPECT_EQ(read_settings(temp_.path()),
            std::unexpected<std::string>("could not read config.ini: stream did not contain valid UTF-8"));
  EXPECT_EQ(write_settings(temp_.path(), {}),
            std::unexpected<std::string>("could not read config.ini: stream did not contain valid UTF-8"));
  EXPECT_EQ(content(), "[SYSTEM]\nSOUND=\xff\n");

  fs::remove(config());
  fs::create_directory(config());
  EXPECT_EQ(read_settings(temp_.path()),
            std::unexpected<std::string>("could not read config.ini: Is a directory (os error 21)"));
  EXPECT_EQ(write_settings(temp_.path(), {}),
            std::unexpected<std::string>("could not read config.ini: Is a directory (os error 21)"));
}

// Saving into a folder that does not exist creates both folders and starts from the default text.
// Since all five keys are already in it, the values are replaced in place, and reading it back
// returns what was saved.
TEST_F(SettingsCommands, SaveIntoMissingFileCreatesFolderAndDefaultText) {
  const auto root = temp_.path() / "Runeharbor Online" / "game";
  ASSERT_TRUE(write_settings(root, {1280, 720, true, false, true}).has_value());
  std::ifstream in(root / "config.ini", std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  EXPECT_EQ(buffer.str(),
            "[SYSTEM]\nLocals=en_us\nSCREENWIDTH=1280\nSCREENHEIGHT=720\nISWINDOWS=1\nFULL_WINDOWS=0\nSOUND=1\n");
  EXPECT_EQ(read_settings(root), (GameSettings{1280, 720, true, false, true}));
}

// CRLF stays, Locals and the header comment stay, ScreenWidth keeps its spelling and indent, and
// the three missing keys go in before the blank line.
TEST_F(SettingsCommands, SaveKeepsEverythingElse) {
  put("; written by hand\r\n[SYSTEM]\r\nLocals=de_de\r\n  ScreenWidth = 800 ; "
      "old\r\nSOUND=0\r\n\r\n[SERVER]\r\nIP=a\r\n");
  ASSERT_TRUE(write_settings(temp_.path(), {1280, 720, false, true, true}).has_value());
  EXPECT_EQ(content(),
            "; written by hand\r\n[SYSTEM]\r\nLocals=de_de\r\n  ScreenWidth=1280\r\nSOUND=1\r\nFULL_WINDOWS=1\r\n"
            "SCREENHEIGHT=720\r\nISWINDOWS=0\r\n\r\n[SERVER]\r\nIP=a\r\n");
}

// Without a SYSTEM section the save succeeds but stores nothing. The bare LF after the header
// still becomes CRLF because the file contains one CRLF.
TEST_F(SettingsCommands, SaveWithoutSystemSectionStoresNothingButSucceeds) {
  put("[SERVER]\nIP=a\r\n");
  ASSERT_TRUE(write_settings(temp_.path(), {1280, 720, true, true, false}).has_value());
  EXPECT_EQ(content(), "[SERVER]\r\nIP=a\r\n");
  EXPECT_EQ(read_settings(temp_.path()), GameSettings{});
}

// The byte order mark hides the header, so the file is left byte for byte as it was.
TEST_F(SettingsCommands, SaveBehindAByteOrderMarkChangesNoSetting) {
  put("\xEF\xBB\xBF[SYSTEM]\nSOUND=0\n");
  ASSERT_TRUE(write_settings(temp_.path(), {1280, 720, true, true, true}).has_value());
  EXPECT_EQ(content(), "\xEF\xBB\xBF[SYSTEM]\nSOUND=0\n");
  EXPECT_EQ(read_settings(temp_.path()), GameSettings{});
}

// The save writes the real file behind the link and leaves the link in place. The mode stays 0640,
// and the folder holds only real.ini and the link afterwards, so any temporary file was removed or
// renamed away.
TEST_F(SettingsCommands, SaveKeepsPermissionsAndFollowsALink) {
  const auto real = temp_.path() / "real.ini";
  {
    std::ofstream out(real, std::ios::binary);
    out << "[SYSTEM]\n";
  }
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  fs::create_symlink(real, config());

  ASSERT_TRUE(write_settings(temp_.path(), {}).has_value());
  EXPECT_TRUE(fs::is_symlink(config()));
  EXPECT_EQ(content(), "[SYSTEM]\nFULL_WINDOWS=0\nSOUND=1\nSCREENWIDTH=1024\nSCREENHEIGHT=768\nISWINDOWS=0\n");
  struct stat status {};
  ASSERT_EQ(::stat(real.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(fs::directory_iterator(temp_.path()), fs::directory_iterator()), 2)
      << "no temporary file is left behind";
}

// A file in place of the install folder gives ENOTDIR on both calls. Under /proc no folder can be
// created, so the save fails while writing, not reading.
TEST_F(SettingsCommands, FolderFailuresAreReported) {
  const auto blocked = temp_.path() / "blocked";
  {
    std::ofstream out(blocked);  // a file where the install folder should be
  }
  EXPECT_EQ(read_settings(blocked),
            std::unexpected<std::string>("could not read config.ini: Not a directory (os error 20)"));
  EXPECT_EQ(write_settings(blocked, {}),
            std::unexpected<std::string>("could not read config.ini: Not a directory (os error 20)"));

  // A folder that cannot be created, even by root.
  EXPECT_EQ(write_settings("/proc/tidewell-no-such-folder", {}),
            std::unexpected<std::string>("could not write config.ini: No such file or directory (os error 2)"));
}

// The reader checks that every read it makes sees a whole file: each save is exactly as long as
// the default text, so any partly written file would show a different size.
TEST_F(SettingsCommands, ConcurrentSavesNeverLeaveAPartialFile) {
  put(default_config_text);
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) {
      const auto text = config_ini::read_config_file(config());
      ASSERT_TRUE(text.has_value());
      ASSERT_EQ(text->size(), default_config_text.size()) << *text;
    }
  });
  std::vector<std::thread> writers;
  for (int i = 0; i < 4; ++i) {
    writers.emplace_back([&, i] {
      for (int n = 0; n < 50; ++n) {
        // The width 1000 + i keeps four digits like 1024, the height 700 keeps three like 768, and
        // flags stay one digit, so every saved text is 91 bytes.
        const GameSettings settings{1000u + static_cast<std::uint32_t>(i), 700, n % 2 == 0, false, true};
        ASSERT_TRUE(write_settings(temp_.path(), settings).has_value());
      }
    });
  }
  for (auto& writer : writers) writer.join();
  // Set only after all writers joined, so the reader overlaps every save.
  done = true;
  reader.join();
}

}  // namespace
}  // namespace tidewell
