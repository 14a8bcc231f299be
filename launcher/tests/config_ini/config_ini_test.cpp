/*
 * Pins down how the INI helpers read and rewrite text: ini_section_key normalises a section and
 * key name, ini_get reads one value, and ini_update applies an ordered map of values to a whole
 * text. Each test walks a table of cases and streams the case name into any failure message, so a
 * broken case names itself. The golden outputs fix byte for byte where missing keys are inserted
 * and how line endings come out. They also fix when an update is refused, so any change to
 * insertion or rejoining must reproduce them exactly.
 */
#include "config_ini/config_ini.hpp"

#include <gtest/gtest.h>

namespace tidewell::config_ini {
namespace {

// Lists five SYSTEM keys in an order that differs from the map's own order, so tests that print or
// insert keys show the sorted order rather than the listing order.
IniUpdates system_updates() {
  return {
      {ini_section_key("SYSTEM", "SCREENWIDTH"), "1280"}, {ini_section_key("SYSTEM", "SCREENHEIGHT"), "720"},
      {ini_section_key("SYSTEM", "ISWINDOWS"), "1"},      {ini_section_key("SYSTEM", "FULL_WINDOWS"), "0"},
      {ini_section_key("SYSTEM", "SOUND"), "1"},
  };
}

// IP sorts before PORT, so map order here is IP then PORT.
IniUpdates server_updates() {
  return {{ini_section_key("SERVER", "IP"), "realm.example"}, {ini_section_key("SERVER", "PORT"), "7000"}};
}

// Returns "<refused>" on a refusal instead of throwing, so the caller's comparison with the
// expected text also fails and shows that marker next to the failed EXPECT_TRUE.
std::string updated(std::string_view text, const IniUpdates& updates) {
  auto result = ini_update(text, updates);
  EXPECT_TRUE(result.has_value());
  return result.value_or("<refused>");
}

// Only ASCII letters are upper-cased: the two-byte é passes through unchanged, and the leading
// blank in the section name is kept rather than trimmed.
TEST(IniSectionKey, UpperCasesAsciiOnlyAndDoesNotTrim) {
  const auto pair = ini_section_key(" system", "scréenWidth");
  EXPECT_EQ(pair.section, " SYSTEM");
  EXPECT_EQ(pair.key, "SCRéENWIDTH");
}

// The map iterates by section, then key, in byte order: FULL_WINDOWS < ISWINDOWS < SCREENHEIGHT <
// SCREENWIDTH < SOUND.
TEST(IniUpdates, OrderBySectionThenKey) {
  std::string keys;
  for (const auto& [pair, value] : system_updates()) keys += pair.key + " ";
  EXPECT_EQ(keys, "FULL_WINDOWS ISWINDOWS SCREENHEIGHT SCREENWIDTH SOUND ");
}

struct GetCase {
  const char* name;
  const char* text;
  const char* section;
  const char* key;
  const char* expected;  // nullptr: none
};

// The rules these cases fix are as follows. Names match case-insensitively after trimming, and
// values are trimmed at both ends, including Unicode spaces such as U+3000 and U+0085. Inline ';'
// and any later '=' stay in the value, and the first assignment in text order wins, even across
// repeated sections. Lines starting with ';', '#' or '//' after white space are comments. A header
// followed by a comment, or hidden behind a UTF-8 byte order mark, starts no section, so its keys
// belong to the section before, or to none. A lone CR stays in the value.
TEST(IniGet, Lookups) {
  const GetCase cases[] = {
      {"plain", "[SYSTEM]\nSCREENWIDTH=1280\n", "SYSTEM", "SCREENWIDTH", "1280"},
      {"case and spaces", "[system]\r\n  ScreenWidth = 1280  \r\n", "SYSTEM", "SCREENWIDTH", "1280"},
      {"header padded inside", "[ system ]\nSOUND=0", "SYSTEM", "SOUND", "0"},
      {"value keeps its tail", "[SYSTEM]\nSOUND = 5 ; note", "SYSTEM", "SOUND", "5 ; note"},
      {"value keeps later equals", "[S]\nK==a=b", "S", "K", "=a=b"},
      {"empty value", "[S]\nK=", "S", "K", ""},
      {"unicode white space trimmed", "[S]\n\u3000K\u00a0=\u2003v\u0085", "S", "K", "v"},
      {"first assignment wins", "[S]\nK=1\nK=2\n[S]\nK=3", "S", "K", "1"},
      {"first section of the name wins", "[S]\n[T]\nK=2\n[S]\nK=3", "S", "K", "3"},
      {"other section", "[T]\nK=1", "S", "K", nullptr},
      {"semicolon comment", "[S]\n; K=1", "S", "K", nullptr},
      {"hash comment", "[S]\n  # K=1", "S", "K", nullptr},
      {"slash comment", "[S]\n\t// K=1", "S", "K", nullptr},
      {"before any header", "K=1\n[S]", "S", "K", nullptr},
      {"header with a comment starts no section", "[T]\nX=0\n[S] ; c\nK=1", "S", "K", nullptr},
      {"keys under a commented header stay in the section before", "[S]\n[T] ; c\nK=1", "S", "K", "1"},
      {"byte order mark hides the first header", "\xEF\xBB\xBF[S]\nK=1", "S", "K", nullptr},
      {"line without equals", "[S]\nK", "S", "K", nullptr},
      {"empty key", "[S]\n=5", "S", "", nullptr},
      {"lone carriage return inside a line", "[S]\nK=a\rb\r\n", "S", "K", "a\rb"},
  };
  // Both branches compare whole optionals, so an empty string and "no value" are told apart.
  for (const auto& c : cases) {
    const auto value = ini_get(c.text, ini_section_key(c.section, c.key));
    if (c.expected) {
      EXPECT_EQ(value, std::optional<std::string>(c.expected)) << c.name;
    } else {
      EXPECT_EQ(value, std::nullopt) << c.name;
    }
  }
}

// Holds its IniUpdates by value so each case owns the map it passes to ini_update.
struct UpdateCase {
  const char* name;
  const char* text;
  IniUpdates updates;
  const char* expected;
};

// The cases fix these rules. Present keys are rewritten as key=value, keeping the line's spelling
// and indentation but dropping the spaces around '=' and any trailing comment. Missing keys go
// only into the first section of the name, and their order depends on what follows the section: a
// header, blank lines, a comment, or the end of the text. If any line ends in CRLF, every line is
// rejoined with CRLF and runs of trailing CR collapse, even when no key changes. No final line
// ending and no section is ever added.
TEST(IniUpdate, GoldenOutputs) {
  const UpdateCase cases[] = {
      {"missing keys before the next header go in reverse map order", "[SYSTEM]\nSOUND=0\n[OTHER]\nA=1\n",
       system_updates(),
       "[SYSTEM]\nSOUND=1\nSCREENWIDTH=1280\nSCREENHEIGHT=720\nISWINDOWS=1\nFULL_WINDOWS=0\n[OTHER]\nA=1\n"},
      {"one blank line before the next header", "[SYSTEM]\nSOUND=0\n\n[OTHER]\n", system_updates(),
       "[SYSTEM]\nSOUND=1\nFULL_WINDOWS=0\nSCREENWIDTH=1280\nSCREENHEIGHT=720\nISWINDOWS=1\n\n[OTHER]\n"},
      {"two blank lines before the next header", "[SYSTEM]\nSOUND=0\n\n \t\n[OTHER]\n", system_updates(),
       "[SYSTEM]\nSOUND=1\nFULL_WINDOWS=0\nISWINDOWS=1\nSCREENWIDTH=1280\nSCREENHEIGHT=720\n\n \t\n[OTHER]\n"},
      {"a comment is not blank", "[SYSTEM]\nSOUND=0\n; end\n[OTHER]", system_updates(),
       "[SYSTEM]\nSOUND=1\n; end\nSCREENWIDTH=1280\nSCREENHEIGHT=720\nISWINDOWS=1\nFULL_WINDOWS=0\n[OTHER]"},
      {"empty server section followed by a header", "[SERVER]\n[OTHER]\n", server_updates(),
       "[SERVER]\nPORT=7000\nIP=realm.example\n[OTHER]\n"},
      {"server header last, text ends with a line ending", "[SERVER]\n", server_updates(),
       "[SERVER]\nIP=realm.example\nPORT=7000\n"},
      {"server header followed by a blank line", "[SERVER]\n\n[OTHER]", server_updates(),
       "[SERVER]\nIP=realm.example\nPORT=7000\n\n[OTHER]"},
      {"header at the very end without a line ending", "[X]\n[SERVER]", server_updates(),
       "[X]\n[SERVER]\nPORT=7000\nIP=realm.example"},
      {"crlf file keeps spelling and indentation",
       "; game settings\r\n[system]\r\n  ScreenWidth = 800 ; "
       "old\r\nSCREENHEIGHT=600\r\nISWINDOWS=0\r\nFULL_WINDOWS=0\r\nSOUND=0\r\n",
       system_updates(),
       "; game settings\r\n[system]\r\n  "
       "ScreenWidth=1280\r\nSCREENHEIGHT=720\r\nISWINDOWS=1\r\nFULL_WINDOWS=0\r\nSOUND=1\r\n"},
      {"mixed endings become crlf, every trailing cr goes, a lone cr stays",
       "[A]\nx=1\r\r\r\ny=a\rb\n",
       {},
       "[A]\r\nx=1\r\ny=a\rb\r\n"},
      {"only lf stays lf", "[A]\nx=1\n", {}, "[A]\nx=1\n"},
      {"empty text stays empty", "", system_updates(), ""},
      {"no final line ending is added", "[A]\nx=1", {}, "[A]\nx=1"},
      {"absent section: nothing added, text rejoined", "[SYSTEM]\r\nSOUND=0\r\r\n[OTHER]\nA=1", server_updates(),
       "[SYSTEM]\r\nSOUND=0\r\n[OTHER]\r\nA=1"},
      {"comments are never rewritten",
       "[SYSTEM]\n; SOUND=0\n# SOUND=0\n  // SOUND=0\nSOUND=0",
       {{ini_section_key("SYSTEM", "SOUND"), "1"}},
       "[SYSTEM]\n; SOUND=0\n# SOUND=0\n  // SOUND=0\nSOUND=1"},
      {"empty key and lines without equals are kept",
       "[SYSTEM]\n=5\nSOUND\n",
       {{ini_section_key("SYSTEM", "SOUND"), "1"}},
       "[SYSTEM]\n=5\nSOUND\nSOUND=1\n"},
      {"every assignment of the key is rewritten",
       "[SYSTEM]\nSOUND=0\n\tsound = 2\n",
       {{ini_section_key("SYSTEM", "SOUND"), "1"}},
       "[SYSTEM]\nSOUND=1\n\tsound=1\n"},
      {"duplicate section: missing key lands in the first, both rewritten",
       "[SYSTEM]\nA=1\n[OTHER]\n[SYSTEM]\nSOUND=0\n",
       {{ini_section_key("SYSTEM", "SOUND"), "1"}},
       "[SYSTEM]\nA=1\nSOUND=1\n[OTHER]\n[SYSTEM]\nSOUND=1\n"},
      {"duplicate section: key present in the first is not added to the second",
       "[SYSTEM]\nSOUND=0\n[SYSTEM]\nA=1",
       {{ini_section_key("SYSTEM", "SOUND"), "1"}},
       "[SYSTEM]\nSOUND=1\n[SYSTEM]\nA=1"},
      {"keys before the first header and under [] are untouched", "SOUND=0\n[]\nSOUND=0\n", system_updates(),
       "SOUND=0\n[]\nSOUND=0\n"},
      {"byte order mark before the header: nothing read, rewritten or added", "\xEF\xBB\xBF[SYSTEM]\nSOUND=0\n",
       system_updates(), "\xEF\xBB\xBF[SYSTEM]\nSOUND=0\n"},
      {"header with a comment: keys stay in the section before",
       "[OTHER]\n[SYSTEM] ; main\nSOUND=0\n",
       {{ini_section_key("SYSTEM", "SOUND"), "1"}},
       "[OTHER]\n[SYSTEM] ; main\nSOUND=0\n"},
      {"later sections filled first keep earlier indexes",
       "[SERVER]\n[SYSTEM]\n",
       {{ini_section_key("SERVER", "IP"), "h"}, {ini_section_key("SYSTEM", "SOUND"), "1"}},
       "[SERVER]\nIP=h\n[SYSTEM]\nSOUND=1\n"},
      {"tabs and other control characters are accepted",
       "[S]\nK=0",
       {{ini_section_key("S", "K"), "a\tb\x01"}},
       "[S]\nK=a\tb\x01"},
  };
  // Each text and map comes from the table; the case name tags a mismatch.
  for (const auto& c : cases) EXPECT_EQ(updated(c.text, c.updates), c.expected) << c.name;
}

// Values are checked in map order and the first bad pair is reported. SERVER IP passes, SERVER
// PORT holds a NUL and is named, and SYSTEM SOUND with its newline is never reached. The (pointer,
// length) string constructor is needed because a plain C string would stop at the NUL.
TEST(IniUpdate, RefusesLineBreaksAndNulInMapOrder) {
  const IniUpdates updates = {
      {ini_section_key("SYSTEM", "SOUND"), "1\n"},
      {ini_section_key("SERVER", "PORT"), std::string("7\0", 2)},
      {ini_section_key("SERVER", "IP"), "ok"},
  };
  const auto result = ini_update("[SYSTEM]\nSOUND=0\n", updates);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(message(result.error()), "refused to write [SERVER] PORT: the value contains a line break or NUL");

  // The value is refused although the text is empty and the section absent, so the check runs
  // before any search. The reported pair carries the upper-cased names, and a lone CR counts as a
  // line break here.
  const auto carriage_return = ini_update("", {{ini_section_key("absent", "k"), "a\rb"}});
  ASSERT_FALSE(carriage_return.has_value());
  EXPECT_EQ(carriage_return.error().pair, ini_section_key("ABSENT", "K"));
}

}  // namespace
}  // namespace tidewell::config_ini
