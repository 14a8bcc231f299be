/*
 * Parses and orders semantic versions. parse_semantic_version cuts off the build part at the first
 * plus, then the pre-release at the first dash of what remains, and requires exactly three core
 * numbers. The ordering compares major, minor and patch as integers, then the dotted identifier
 * lists. Numeric identifiers there are compared as digit strings, so no integer type limits them.
 */
#include "selfupdate/semantic_version.hpp"

#include <algorithm>
#include <vector>

namespace tidewell {
namespace {

bool is_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

std::optional<std::uint64_t> parse_number(std::string_view text) {
  // Leading zeros are refused: "01" fails while "0" passes.
  if (!is_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // The check comes before multiplying: value * 10 + digit overflows exactly when value exceeds
    // (max - digit) / 10. So 18446744073709551615 passes and 18446744073709551616 is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    // Empty pieces are kept: "1..2" gives 1, an empty piece and 2. An empty text gives one empty
    // piece, which the validators reject.
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Numeric identifiers may be longer than any integer type: compare them as
// digit strings, shorter first once leading zeros are set aside.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
  const auto significant = [](std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view{} : digits.substr(first);
  };
  const std::string_view sa = significant(a);
  const std::string_view sb = significant(b);
  // A longer significant part is larger: 10 against 9 is decided by 2 digits against 1.
  if (sa.size() != sb.size()) return sa.size() <=> sb.size();
  if (const auto order = sa.compare(sb) <=> 0; order != 0) return order;
  return a.compare(b) <=> 0;  // "01" and "1" (build metadata only): apart by their text
}

std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
  const auto left = split(a, '.');
  const auto right = split(b, '.');
  for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
    const bool left_numeric = is_digits(left[i]);
    const bool right_numeric = is_digits(right[i]);
    std::strong_ordering order = std::strong_ordering::equal;
    if (left_numeric && right_numeric)
      order = compare_numeric(left[i], right[i]);
    else if (left_numeric != right_numeric)
      order = left_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    else
      order = left[i].compare(right[i]) <=> 0;
    if (order != 0) return order;
  }
  // When every shared identifier ties, the longer list wins, so alpha.1 ranks above alpha. Two
  // empty texts each split into one empty piece and compare equal.
  return left.size() <=> right.size();
}

bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero) {
  for (const std::string_view part : split(text, '.')) {
    if (!is_identifier(part)) return false;
    // The flag lets build metadata keep leading zeros such as 007, while pre-release numbers may
    // not.
    if (numeric_without_leading_zero && is_digits(part) && part.size() > 1 && part[0] == '0') return false;
  }
  return true;
}

}  // namespace

std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b) {
  if (const auto order = a.major <=> b.major; order != 0) return order;
  if (const auto order = a.minor <=> b.minor; order != 0) return order;
  if (const auto order = a.patch <=> b.patch; order != 0) return order;
  if (a.pre_release.empty() != b.pre_release.empty())
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (const auto order = compare_identifiers(a.pre_release, b.pre_release); order != 0) return order;
  if (a.build.empty() != b.build.empty())
    return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
  return compare_identifiers(a.build, b.build);
}

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  // The build part comes off first, so a dash in it, as in 1.0.0+b-1, is not taken for a
  // pre-release. A dash inside the pre-release stays in it: 1.0.0-a-b has the pre-release a-b.
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    version.build = text.substr(plus + 1);
    if (!valid_identifiers(version.build, false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    version.pre_release = text.substr(dash + 1);
    if (!valid_identifiers(version.pre_release, true)) return std::nullopt;
    text = text.substr(0, dash);
  }
  const auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  const auto major = parse_number(core[0]);
  const auto minor = parse_number(core[1]);
  const auto patch = parse_number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::string to_string(const SemanticVersion& version) {
  std::string text =
      std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
  if (!version.pre_release.empty()) text += "-" + version.pre_release;
  if (!version.build.empty()) text += "+" + version.build;
  return text;
}

}  // namespace tidewell
