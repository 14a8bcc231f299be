#pragma once
// Text rules shared by every reader of outside input: Unicode white space,
// strict and lossy UTF-8, and full Unicode lower-casing.

#include <string>
#include <string_view>

namespace tidewell::text {

// True for the characters with the Unicode White_Space property:
// U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000. U+FEFF is not white space.
bool is_white_space(char32_t c);

// Removes Unicode white space from both ends of valid UTF-8 text.
std::string_view trim(std::string_view utf8);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Decodes the bytes as UTF-8, replacing every ill-formed sequence with
// U+FFFD the way the WHATWG decoder does (maximal subparts).
std::string lossy_utf8(std::string_view bytes);

// Full Unicode lower-casing (locale-independent, may change the length).
std::string to_lower(std::string_view utf8);

// ASCII-only case folding and comparison.
char ascii_lower(char c);
std::string ascii_lower(std::string_view s);
std::string ascii_upper(std::string_view s);
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace tidewell::text
