#pragma once
// The game's display and sound settings, kept in section SYSTEM of config.ini.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "config_ini/config_ini.hpp"
#include "platform/json_read.hpp"

namespace tidewell {

struct GameSettings {
  std::uint32_t width = 1024;  // SCREENWIDTH
  std::uint32_t height = 768;  // SCREENHEIGHT
  bool windowed = false;       // ISWINDOWS
  bool fullWindow = false;     // FULL_WINDOWS
  bool sound = true;           // SOUND

  bool operator==(const GameSettings&) const = default;
};

// The page sends all five keys, as an object or as an array in this order.
template <>
struct json::Record<GameSettings> {
  static constexpr std::string_view name = "struct GameSettings";
  static constexpr auto fields = std::tuple{
      json::required("width", &GameSettings::width),       json::required("height", &GameSettings::height),
      json::required("windowed", &GameSettings::windowed), json::required("fullWindow", &GameSettings::fullWindow),
      json::required("sound", &GameSettings::sound),
  };
};

// {"width", "height", "windowed", "fullWindow", "sound"}, in that order.
nlohmann::ordered_json game_settings_to_json(const GameSettings& settings);

// The text write_settings starts from when config.ini does not exist.
inline constexpr std::string_view default_config_text =
    "[SYSTEM]\nLocals=en_us\nSCREENWIDTH=1024\nSCREENHEIGHT=768\nISWINDOWS=0\nFULL_WINDOWS=0\nSOUND=1\n";

// SYSTEM/key as an unsigned 32-bit decimal ("+" allowed, leading zeros
// allowed), or none.
std::optional<std::uint32_t> ini_system_number(std::string_view text, std::string_view key);

// SYSTEM/key as a flag: 1, on, yes, true / 0, no, off, false (ASCII case
// ignored), or none.
std::optional<bool> ini_system_bool(std::string_view text, std::string_view key);

// The settings found in the text, each missing or unreadable one defaulted.
GameSettings settings_from_ini(std::string_view text);

// The text with the five SYSTEM keys set to the settings.
std::expected<std::string, config_ini::IniRefusal> apply_settings_to_ini(std::string_view text,
                                                                         const GameSettings& settings);

}  // namespace tidewell
