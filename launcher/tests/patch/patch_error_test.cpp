#include "patch/patch_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace tidewell {
namespace {

using namespace patch_error;

TEST(PatchError, TextsAndRejections) {
  struct Case {
    PatchError error;
    std::string text;
  };
  const std::vector<Case> cases = {
      {UpdateList{"Data\\a.bin is listed more than once"},
       "could not read the update list: Data\\a.bin is listed more than once"},
      {Refused{"../evil.dll", PathCheckError::ParentDir},
       "refused ../evil.dll: it contains a parent-directory component"},
      {RefusedSource{"data/a.bin", UrlCheckError::NotHttps}, "refused the source for data/a.bin: it is not HTTPS"},
      {Download{"data/a.bin", "the server answered 404"}, "could not download data/a.bin: the server answered 404"},
      {Install{"data/a.bin", "expected sha256 AB, got cd"}, "could not install data/a.bin: expected sha256 AB, got cd"},
      {Io{IoError::from_errno(ENOSPC)}, "No space left on device (os error 28)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(patch_error_text(c.error), c.text);
    EXPECT_EQ(apply_error_to_command_error(c.error), CommandError::error(c.text));
  }
}

TEST(PatchError, InUseBecomesTheCloseGameRejection) {
  const CommandError expected{
      "close_game", "Close the game first: the launcher cannot update qvclient while it is running.", std::nullopt};
  EXPECT_EQ(expected.message.size(), 78u);
  EXPECT_EQ(close_game_error(), expected);
  // Neither the path nor the operating system's text shows.
  EXPECT_EQ(apply_error_to_command_error(InUse{"bin/game.exe", "Text file busy (os error 26)"}), expected);
  EXPECT_FALSE(command_error_to_json(expected).contains("detail"));
}

}  // namespace
}  // namespace tidewell
