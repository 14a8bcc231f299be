#pragma once
// The modification stamp the patcher compares and records: a file's
// last-write time in nanoseconds since 1970 in a signed 64-bit number.

#include <sys/stat.h>

#include <cstdint>

namespace tidewell {

// Seconds × 1,000,000,000 plus the sub-second nanoseconds; 0 for a time
// before 1970; the largest stamp for a time too far ahead to fit.
std::int64_t modification_stamp(const struct stat& metadata);

}  // namespace tidewell
