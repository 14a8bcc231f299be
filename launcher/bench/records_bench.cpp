// Reading a large manifest, and writing and reading a large install-state
// file: time, and the peak heap used above what was in use before.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>

#include "bench_data.hpp"
#include "patch/install_state.hpp"
#include "patch/manifest.hpp"
#include "peak_memory.hpp"

namespace tidewell::bench {
namespace {

// Counters read by the summary: a 30 MB peak over a 10 MB file gives a peak_x_file of 3.0, within
// the 4x goal there.
void report_memory(benchmark::State& state, std::size_t peak, std::size_t file_size) {
  state.counters["file_bytes"] = static_cast<double>(file_size);
  state.counters["peak_bytes"] = static_cast<double>(peak);
  state.counters["peak_x_file"] = static_cast<double>(peak) / static_cast<double>(file_size);
}

void manifest_read(benchmark::State& state) {
  const std::string text = manifest_text(static_cast<std::size_t>(state.range(0)));
  std::size_t peak = 0;
  for (auto _ : state) {
    reset_heap_peak();
    auto manifest = manifest_from_json(text);
    // The largest peak over all iterations is kept, not the last one.
    peak = std::max(peak, heap_peak_above_reset());
    // The benchmark errors unless the count read matches the count written into the text.
    if (!manifest || manifest->files.size() != static_cast<std::size_t>(state.range(0)))
      state.SkipWithError("the manifest did not read");
    // Pausing keeps the free of the parsed manifest out of the timing; the next reset starts from
    // the level after it.
    state.PauseTiming();
    manifest = {};  // freeing is not part of the read
    state.ResumeTiming();
  }
  report_memory(state, peak, text.size());
}
BENCHMARK(manifest_read)->Arg(100000)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

std::filesystem::path state_root() { return data_folder() / "state"; }

void state_write(benchmark::State& state) {
  // Records are built before the loop, so their allocation falls outside both the timing and the
  // peak.
  const InstallState records = install_state(static_cast<std::size_t>(state.range(0)));
  std::size_t peak = 0;
  for (auto _ : state) {
    reset_heap_peak();
    // Every iteration writes to the same folder; the file size reported after the loop is that of
    // the last write.
    if (!write_install_state(state_root(), records)) state.SkipWithError("the state was not written");
    peak = std::max(peak, heap_peak_above_reset());
  }
  report_memory(state, peak, std::filesystem::file_size(state_root() / ".launcher-state.json"));
}
BENCHMARK(state_write)->Arg(100000)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void state_read(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  // Written once before the loop, so only reading is timed.
  if (!write_install_state(state_root(), install_state(count))) state.SkipWithError("the state was not written");
  std::size_t peak = 0;
  for (auto _ : state) {
    reset_heap_peak();
    InstallState read = read_install_state(state_root());
    peak = std::max(peak, heap_peak_above_reset());
    if (read.files.size() != count) state.SkipWithError("the state did not read");
    state.PauseTiming();
    // Cleared with timing paused, as in manifest_read.
    read = {};
    state.ResumeTiming();
  }
  report_memory(state, peak, std::filesystem::file_size(state_root() / ".launcher-state.json"));
}
BENCHMARK(state_read)->Arg(100000)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tidewell::bench
