#pragma once
// Date and time texts of RFC 3339 ("2026-12-17T04:05:06.5+01:00").

#include <string_view>

namespace tidewell {

// Full date, "T" (or "t"), full time with optional fraction, and "Z" (or
// "z") or a numeric offset; every field in its range, the day within its
// month (leap years counted), a second of 60 allowed for leap seconds.
bool is_rfc3339(std::string_view text);

}  // namespace tidewell
