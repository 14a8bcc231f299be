/*
 * Tests read_log_tail, which turns the end of a game log into trimmed text, including for
 * unreadable files.
 */
#include "game/log_tail.hpp"

#include <gtest/gtest.h>

#include "game/fake_game.hpp"

namespace tidewell {
namespace {

std::string numbered_lines(int first, int last, std::string_view ending = "\n") {
  std::string text;
  for (int i = first; i <= last; ++i) (text += "line " + std::to_string(i)) += ending;
  return text;
}

TEST(ReadLogTail, KeepsTheLastTwentyLinesOfTheLastBytes) {
  const std::string long_line(5000 - 3, 'x');
  struct Case {
    const char* name;
    std::string bytes;
    std::string tail;
  };
  // Only the last 4096 bytes are read. In the 5000-byte case reading starts at offset 904, which
  // is index 901 of long_line after the 3 bytes "ab\n". If that offset falls on a character's
  // second byte, the byte becomes U+FFFD. Of the bytes read, at most twenty lines are kept. CRLF
  // becomes LF, blank lines at both ends are dropped and no final line end remains.
  const Case cases[] = {
      {"ten lines", numbered_lines(1, 10), numbered_lines(1, 9) + "line 10"},
      {"more than twenty", numbered_lines(1, 30), numbered_lines(11, 29) + "line 30"},
      {"crlf endings", numbered_lines(1, 3, "\r\n"), "line 1\nline 2\nline 3"},
      {"no final line end", "first\nlast", "first\nlast"},
      {"lone cr kept inside", "a\rb\n", "a\rb"},
      {"blank lines trimmed", "\n\n  \t\nonly\n \u3000\n\n", "only"},
      {"invalid bytes", "bad \xff byte\n", "bad \xEF\xBF\xBD byte"},
      {"5000 bytes read from 904", "ab\n" + long_line, long_line.substr(904 - 3)},
      {"character cut at the start", std::string(5000 - 4096 - 1, 'a') + "\xC3\xA9" + std::string(4095, 'z'),
       "\xEF\xBF\xBD" + std::string(4095, 'z')},
      {"empty", "", ""},
      {"white space only", " \r\n\t\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::write_bytes(dir.path() / "qvclient.log", c.bytes);
    EXPECT_EQ(read_log_tail(dir.path() / "qvclient.log"), c.tail);
  }
}

TEST(ReadLogTail, AnUnreadableLogGivesTheEmptyText) {
  test::TempDir dir;
  EXPECT_EQ(read_log_tail(dir.path() / "missing.log"), "");
  EXPECT_EQ(read_log_tail(dir.path()), "");  // a folder opens but cannot be read
}

}  // namespace
}  // namespace tidewell
