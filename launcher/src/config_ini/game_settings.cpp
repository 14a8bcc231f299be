/*
 * Maps the five GameSettings fields to SYSTEM keys of config.ini and back. Reading looks up each
 * key with ini_get, parses numbers and flags leniently, and falls back to the struct's default for
 * any missing or unreadable key. Writing builds one IniUpdates map of all five keys and hands it
 * to ini_update, so any of them missing from a present SYSTEM section is added. The JSON form
 * keeps the struct's field order.
 */
#include "config_ini/game_settings.hpp"

#include "config_ini/ini_number.hpp"
#include "platform/text.hpp"

namespace tidewell {
namespace {

std::optional<std::string> system_value(std::string_view text, std::string_view key) {
  return config_ini::ini_get(text, config_ini::ini_section_key("SYSTEM", key));
}

// Flags are written as "1" or "0", whatever word the file held before.
const char* flag(bool value) { return value ? "1" : "0"; }

}  // namespace

nlohmann::ordered_json game_settings_to_json(const GameSettings& settings) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["width"] = settings.width;
  object["height"] = settings.height;
  object["windowed"] = settings.windowed;
  object["fullWindow"] = settings.fullWindow;
  object["sound"] = settings.sound;
  return object;
}

std::optional<std::uint32_t> ini_system_number(std::string_view text, std::string_view key) {
  const auto value = system_value(text, key);
  if (!value) return std::nullopt;
  return config_ini::read_unsigned<std::uint32_t>(*value);
}

std::optional<bool> ini_system_bool(std::string_view text, std::string_view key) {
  const auto value = system_value(text, key);
  if (!value) return std::nullopt;
  // Because of the case folding, "Yes" reads as true; any other word, such as "2", gives none,
  // which settings_from_ini turns into the default.
  const auto word = text::ascii_lower(text::trim(*value));
  if (word == "1" || word == "on" || word == "yes" || word == "true") return true;
  if (word == "0" || word == "no" || word == "off" || word == "false") return false;
  return std::nullopt;
}

GameSettings settings_from_ini(std::string_view text) {
  const GameSettings defaults;
  return {
      ini_system_number(text, "SCREENWIDTH").value_or(defaults.width),
      ini_system_number(text, "SCREENHEIGHT").value_or(defaults.height),
      ini_system_bool(text, "ISWINDOWS").value_or(defaults.windowed),
      ini_system_bool(text, "FULL_WINDOWS").value_or(defaults.fullWindow),
      ini_system_bool(text, "SOUND").value_or(defaults.sound),
  };
}

std::expected<std::string, config_ini::IniRefusal> apply_settings_to_ini(std::string_view text,
                                                                         const GameSettings& settings) {
  using config_ini::ini_section_key;
  // Numbers are written as plain decimal, so a hand-written "+0800" becomes "800".
  const config_ini::IniUpdates updates = {
      {ini_section_key("SYSTEM", "SCREENWIDTH"), std::to_string(settings.width)},
      {ini_section_key("SYSTEM", "SCREENHEIGHT"), std::to_string(settings.height)},
      {ini_section_key("SYSTEM", "ISWINDOWS"), flag(settings.windowed)},
      {ini_section_key("SYSTEM", "FULL_WINDOWS"), flag(settings.fullWindow)},
      {ini_section_key("SYSTEM", "SOUND"), flag(settings.sound)},
  };
  return config_ini::ini_update(text, updates);
}

}  // namespace tidewell
