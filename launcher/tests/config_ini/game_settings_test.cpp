/*
 * Tests the GameSettings conversions: the default INI text, reading the SYSTEM section into
 * settings, writing settings back through the INI updater, and the JSON form in both directions.
 * The number and flag parsers are fixed case by case, and an unreadable value falls back to its
 * field's default without touching the other fields. The JSON reader's error messages are compared
 * literally where the case gives one.
 */
#include "config_ini/game_settings.hpp"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

// The byte count catches any edit to the default text. Its seven lines add up to 91 bytes, and
// reading it back must give the default-constructed settings, so the text and the struct defaults
// stay in step.
TEST(GameSettings, DefaultTextIsSevenLinesOf91Bytes) {
  EXPECT_EQ(default_config_text.size(), 91u);
  EXPECT_EQ(settings_from_ini(default_config_text), GameSettings{});
}

// A number may carry surrounding white space, one leading '+' and leading zeros. 4294967295, the
// largest uint32_t, is read, while 4294967296 overflows and yields nullopt, as do signs, suffixes,
// empty text and inner blanks.
TEST(GameSettings, NumbersFromIni) {
  const struct {
    const char* value;
    std::optional<std::uint32_t> expected;
  } cases[] = {
      {"1280", 1280},
      {" +800 ", 800},
      {"0800", 800},
      {"0", 0},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"800px", std::nullopt},
      {"-1", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"++1", std::nullopt},
      {"+-1", std::nullopt},
      {"1 2", std::nullopt},
      {"\u00a0640\u3000", 640},
      {"\xef\xbc\x91", std::nullopt},  // a full-width digit is no digit
  };
  for (const auto& c : cases) {
    // Each case gets its own SYSTEM section, so only the value differs between cases.
    const auto text = std::string("[SYSTEM]\nSCREENWIDTH=") + c.value + "\n";
    EXPECT_EQ(ini_system_number(text, "SCREENWIDTH"), c.expected) << c.value;
  }
  // A SYSTEM section without the key gives nullopt, not zero.
  EXPECT_EQ(ini_system_number("[SYSTEM]\n", "SCREENWIDTH"), std::nullopt);
}

// Flags are read case-insensitively after trimming: 1/on/yes/true and 0/off/no/false. Anything
// else, including "2" and "y", is no flag.
TEST(GameSettings, FlagsFromIni) {
  const struct {
    const char* value;
    std::optional<bool> expected;
  } cases[] = {
      {"1", true},   {"on", true},     {"YES", true},       {" True ", true},   {"0", false},        {"Off", false},
      {"no", false}, {"FALSE", false}, {"2", std::nullopt}, {"", std::nullopt}, {"y", std::nullopt},
  };
  for (const auto& c : cases) {
    // No trailing newline, so the value on an unterminated last line is read too.
    const auto text = std::string("[SYSTEM]\nSOUND=") + c.value;
    EXPECT_EQ(ini_system_bool(text, "SOUND"), c.expected) << c.value;
  }
}

// GameSettings is built in field order: width, height, windowed, full window, sound.
TEST(GameSettings, ReadFromIniText) {
  const struct {
    const char* name;
    const char* text;
    GameSettings expected;
  } cases[] = {
      {"spelling and spaces",
       "[system]\r\n  ScreenWidth = 1280\r\nscreenheight=720\r\nISWINDOWS=YES\r\nSOUND=Off\r\n",
       {1280, 720, true, false, false}},
      {"unreadable values take their defaults",
       "[SYSTEM]\nSCREENWIDTH=800px\nSCREENHEIGHT=-1\nSOUND=2\n",
       {1024, 768, false, false, true}},
      {"no SYSTEM section", "[OTHER]\nSCREENWIDTH=1280\n", {}},
      {"byte order mark before the header", "\xEF\xBB\xBF[SYSTEM]\nSCREENWIDTH=1280\nSOUND=0\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(settings_from_ini(c.text), c.expected) << c.name;
}

// Locals stays, SOUND is rewritten in place, and the four missing keys go in before the blank line
// in the order FULL_WINDOWS, SCREENWIDTH, SCREENHEIGHT, ISWINDOWS. That is the same order as the
// one-blank-line golden case of the INI updater.
TEST(GameSettings, ApplyRewritesAndAddsTheFiveKeys) {
  const auto text =
      apply_settings_to_ini("[SYSTEM]\nLocals=en_us\nSOUND=0\n\n[SERVER]\nIP=a\n", {1280, 720, true, false, true});
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text,
            "[SYSTEM]\nLocals=en_us\nSOUND=1\nFULL_WINDOWS=0\nSCREENWIDTH=1280\nSCREENHEIGHT=720\nISWINDOWS=1\n\n"
            "[SERVER]\nIP=a\n");
}

// Keys are written in field order, and the width keeps the full uint32_t range.
TEST(GameSettings, JsonIsWrittenInFieldOrder) {
  EXPECT_EQ(game_settings_to_json({4294967295u, 0, true, false, true}).dump(),
            R"({"width":4294967295,"height":0,"windowed":true,"fullWindow":false,"sound":true})");
}

// Either an object with the five fields in any order, extra keys ignored, or an array of exactly
// five elements is accepted. An empty error string means only the failure is checked. Fractions,
// negatives, null, a number given as a flag, and 4294967296 are all refused.
TEST(GameSettings, JsonArgumentForms) {
  const struct {
    const char* body;
    const char* error;  // nullptr: accepted as {1280, 720, true, false, true}
  } cases[] = {
      {R"({"width":1280,"height":720,"windowed":true,"fullWindow":false,"sound":true})", nullptr},
      {R"({"sound":true,"fullWindow":false,"windowed":true,"height":720,"width":1280,"extra":[1]})", nullptr},
      {R"([1280,720,true,false,true])", nullptr},
      {R"({"width":1280,"height":720,"windowed":true})", "missing field `fullWindow`"},
      {R"({"height":720,"windowed":true,"fullWindow":false})", "missing field `width`"},
      {R"([1280,720,true,false])", "invalid length 4, expected struct GameSettings with 5 elements"},
      {R"([1280,720,true,false,true,1])", "invalid length 6, expected fewer elements in array"},
      {R"({"width":1024.5,"height":720,"windowed":true,"fullWindow":false,"sound":true})", ""},
      {R"({"width":1280,"height":-1,"windowed":true,"fullWindow":false,"sound":true})", ""},
      {R"({"width":null,"height":720,"windowed":true,"fullWindow":false,"sound":true})", ""},
      {R"({"width":1280,"height":720,"windowed":1,"fullWindow":false,"sound":true})", ""},
      {R"({"width":4294967296,"height":720,"windowed":true,"fullWindow":false,"sound":true})", ""},
  };
  for (const auto& c : cases) {
    const auto settings = json::read<GameSettings>(c.body);
    if (!c.error) {
      ASSERT_TRUE(settings.has_value()) << c.body << ": " << settings.error().message;
      EXPECT_EQ(*settings, (GameSettings{1280, 720, true, false, true}));
    } else {
      ASSERT_FALSE(settings.has_value()) << c.body;
      // The message is compared only when the case spells one out.
      if (*c.error) {
        EXPECT_EQ(settings.error().message, c.error);
      }
    }
  }
}

}  // namespace
}  // namespace tidewell
