/*
 * Validates an RFC 3339 timestamp by hand with one cursor. digits and literal consume from the
 * given position and never read past the end. is_rfc3339 chains them field by field, checks each
 * range as it goes and requires the whole text to be used.
 */
#include "selfupdate/rfc3339.hpp"

namespace tidewell {
namespace {

// Reads `count` digits at `at` into `value`, advancing `at`.
bool digits(std::string_view text, std::size_t& at, std::size_t count, int& value) {
  // at never exceeds the size here, because it only advances past characters already matched, so
  // the subtraction cannot wrap.
  if (text.size() - at < count) return false;
  value = 0;
  for (std::size_t i = 0; i < count; ++i, ++at) {
    const char c = text[at];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

bool literal(std::string_view text, std::size_t& at, char expected) {
  if (at >= text.size() || text[at] != expected) return false;
  ++at;
  return true;
}

int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2024 and 2000 are leap years and 1900 is not, so 1900-02-29 fails.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

bool is_rfc3339(std::string_view text) {
  std::size_t at = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!digits(text, at, 4, year) || !literal(text, at, '-') || !digits(text, at, 2, month) || !literal(text, at, '-') ||
      !digits(text, at, 2, day))
    return false;
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return false;
  if (at >= text.size() || (text[at] != 'T' && text[at] != 't')) return false;
  ++at;
  if (!digits(text, at, 2, hour) || !literal(text, at, ':') || !digits(text, at, 2, minute) ||
      !literal(text, at, ':') || !digits(text, at, 2, second))
    return false;
  // A second of 60 is accepted at any hour and minute.
  if (hour > 23 || minute > 59 || second > 60) return false;
  if (at < text.size() && text[at] == '.') {
    const std::size_t first = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    // A dot needs at least one digit after it, so 12:00:00.Z is rejected.
    if (at == first) return false;
  }
  if (at >= text.size()) return false;
  if (text[at] == 'Z' || text[at] == 'z') return at + 1 == text.size();
  if (text[at] != '+' && text[at] != '-') return false;
  ++at;
  int offset_hour = 0, offset_minute = 0;
  if (!digits(text, at, 2, offset_hour) || !literal(text, at, ':') || !digits(text, at, 2, offset_minute)) return false;
  // Offsets run up to 23:59, and any character after the offset makes the text invalid.
  return offset_hour <= 23 && offset_minute <= 59 && at == text.size();
}

}  // namespace tidewell
