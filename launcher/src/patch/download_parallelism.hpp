#pragma once
// How many files a game update downloads at the same time.

#include <cstddef>
#include <optional>
#include <string_view>

namespace tidewell {

inline constexpr const char* downloads_variable = "TIDEWELL_LAUNCHER_DOWNLOADS";
inline constexpr std::size_t default_download_parallelism = 16;
inline constexpr std::size_t max_download_parallelism = 32;

// The value of a setting: trimmed, an optional "+" and decimal digits that
// fit 64 bits; anything else gives 16. Then 0 gives 1 and more than 32 gives 32.
std::size_t download_parallelism_from(std::optional<std::string_view> value);

// From TIDEWELL_LAUNCHER_DOWNLOADS (absent or not Unicode: 16).
std::size_t download_parallelism();

}  // namespace tidewell
