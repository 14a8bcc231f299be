#pragma once
// Semantic versions (MAJOR.MINOR.PATCH, an optional "-" pre-release and "+"
// build part) and their precedence.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // without the "-"; empty when there is none
  std::string build;        // without the "+"; empty when there is none

  // Major, minor and patch as numbers; a pre-release below its release;
  // pre-release identifiers one by one (numeric ones as numbers and below
  // alphanumeric ones, a longer list above its prefix); build metadata the
  // same way, deciding only between otherwise equal versions, with none
  // below any.
  friend std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b);
  friend bool operator==(const SemanticVersion& a, const SemanticVersion& b) = default;
};

// Strict form: numbers and numeric pre-release identifiers without leading
// zeros, identifiers of ASCII letters, digits and "-", none empty.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// "1.2.3-beta.1+7".
std::string to_string(const SemanticVersion& version);

}  // namespace tidewell
