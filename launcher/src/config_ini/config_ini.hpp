#pragma once
// The config.ini engine: pure text functions that read single values from
// the game's hand-written INI text and rewrite chosen values in it without
// disturbing anything else.
//
// Section and key names match without regard to ASCII case; lines beginning
// with ";", "#" or "//" are comments; there are no comments after a value.
// A rewrite keeps every line it does not change, rewrites a changed key with
// its own spelling and indentation, adds keys a present section lacks at the
// end of that section, never adds a section, and uses one line ending for the
// whole text ("\r\n" when the text had any, else "\n").

#include <compare>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell::config_ini {

// A section name and a key name, both upper-cased (ASCII only), not trimmed.
struct SectionKey {
  std::string section;
  std::string key;

  auto operator<=>(const SectionKey&) const = default;
};

SectionKey ini_section_key(std::string_view section, std::string_view key);

// New values by section, then key, both compared byte by byte. This order
// decides which refused entry is reported and where added keys land.
using IniUpdates = std::map<SectionKey, std::string>;

// The entry of an update whose value would break the file's line structure.
struct IniRefusal {
  SectionKey pair;
};

// "refused to write [{section}] {key}: the value contains a line break or NUL"
std::string message(const IniRefusal& refusal);

// The trimmed value of the first line that assigns the pair's key inside the
// pair's section, or none.
std::optional<std::string> ini_get(std::string_view text, const SectionKey& pair);

// The text with the updates written into it, or the first entry (in map
// order) whose value holds a carriage return, a line feed or a NUL.
std::expected<std::string, IniRefusal> ini_update(std::string_view text, const IniUpdates& updates);

}  // namespace tidewell::config_ini
