/*
 * Replaces the global operator new and delete, so every allocation adds its usable size to a
 * running total and every free takes it away, and the highest total is kept; a reset marks the
 * current total as the base the peak is measured from.
 */
#include "peak_memory.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace tidewell::bench {
namespace {

std::atomic<std::size_t> in_use{0};
std::atomic<std::size_t> peak{0};
std::atomic<std::size_t> base{0};

void* counted_allocation(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  // Counts the allocator's usable size, not the size asked for, so the figures include its
  // rounding; a free subtracts the same measure.
  const std::size_t now = in_use.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
  std::size_t seen = peak.load(std::memory_order_relaxed);
  // On a lost race compare_exchange_weak reloads seen, and the loop stops once the peak is at
  // least now.
  while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
  return p;
}

void counted_free(void* p) {
  if (p == nullptr) return;
  in_use.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

std::size_t heap_in_use() { return in_use.load(); }

void reset_heap_peak() {
  base = in_use.load();
  peak = base.load();
}

std::size_t heap_peak_above_reset() { return peak.load() - base.load(); }

}  // namespace tidewell::bench

void* operator new(std::size_t size) { return tidewell::bench::counted_allocation(size); }
void* operator new[](std::size_t size) { return tidewell::bench::counted_allocation(size); }
void operator delete(void* p) noexcept { tidewell::bench::counted_free(p); }
void operator delete[](void* p) noexcept { tidewell::bench::counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { tidewell::bench::counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { tidewell::bench::counted_free(p); }
