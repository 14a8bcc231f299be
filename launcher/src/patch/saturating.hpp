#pragma once
// Sums of sizes that stop at the largest value instead of wrapping round.

#include <cstdint>
#include <limits>

namespace tidewell {

constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t sum = a + b;
  return sum < a ? std::numeric_limits<std::uint64_t>::max() : sum;
}

}  // namespace tidewell
