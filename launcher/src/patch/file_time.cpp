/*
 * Converts a stat modification time into one signed 64-bit nanosecond count, clamping instead of
 * overflowing.
 */
#include "patch/file_time.hpp"

#include <limits>

namespace tidewell {

std::int64_t modification_stamp(const struct stat& metadata) {
  constexpr std::int64_t nanos_per_second = 1'000'000'000;
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const std::int64_t seconds = metadata.st_mtim.tv_sec;
  const std::int64_t nanos = metadata.st_mtim.tv_nsec;
  if (seconds < 0) return 0;
  // Dividing first keeps this test from overflowing.
  if (seconds > (max - nanos) / nanos_per_second) return max;
  return seconds * nanos_per_second + nanos;
}

}  // namespace tidewell
