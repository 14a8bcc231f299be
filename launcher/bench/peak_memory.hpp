#pragma once
// Heap bytes in use by the whole benchmark program, and the highest level
// reached since the last reset. Every operator new of the program is counted.

#include <cstddef>

namespace tidewell::bench {

std::size_t heap_in_use();

// Starts a new peak from the current level.
void reset_heap_peak();

// Highest level since the last reset, above the level at that reset.
std::size_t heap_peak_above_reset();

}  // namespace tidewell::bench
