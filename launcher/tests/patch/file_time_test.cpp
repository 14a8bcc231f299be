/*
 * Checks that modification_stamp turns a stat record's modification time into nanoseconds since
 * 1970. Times before 1970 clamp to zero, and stamps that would pass the int64 maximum saturate at
 * that maximum instead of overflowing.
 */
#include "patch/file_time.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tidewell {
namespace {

TEST(ModificationStamp, NanosecondsSince1970WithoutOverflow) {
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t seconds;
    long nanos;
    std::int64_t stamp;
  };
  // 9'223'372'036 seconds plus 854'775'807 nanoseconds is exactly the int64 maximum in
  // nanoseconds, so the two rows after it sit one step over the boundary.
  const Case cases[] = {
      {0, 0, 0},
      {1, 5, 1'000'000'005},
      {1'700'000'000, 123'456'789, 1'700'000'000'123'456'789},
      {-1, 999'999'999, 0},  // before 1970
      {std::numeric_limits<std::int64_t>::min(), 0, 0},
      {9'223'372'036, 854'775'807, max},  // the largest stamp that fits
      {9'223'372'036, 854'775'808, max},  // one nanosecond more saturates
      {9'223'372'037, 0, max},
      {max, 999'999'999, max},
  };
  for (const auto& c : cases) {
    // Value-initialised so that every field the test does not set is zero.
    struct stat metadata {};
    metadata.st_mtim.tv_sec = c.seconds;
    metadata.st_mtim.tv_nsec = c.nanos;
    EXPECT_EQ(modification_stamp(metadata), c.stamp) << c.seconds << "." << c.nanos;
  }
}

}  // namespace
}  // namespace tidewell
