// sha256_file with progress reporting on, beside `openssl dgst -sha256` on
// the same 1 GiB file.

#include <benchmark/benchmark.h>

#include "bench_data.hpp"
#include "install/sha256_file.hpp"
#include "run_command.hpp"

namespace tidewell::bench {
namespace {

// 1 GiB, the size both benchmarks hash.
constexpr std::size_t big_size = std::size_t{1} << 30;

class NoPage : public EventSink {
 public:
  void emit(std::string_view, std::string) override {}
};

void sha256_file_ours(benchmark::State& state) {
  const auto path = big_file(big_size);
  NoPage page;
  const ManifestFile planned{"data/big.bin", "", big_size, "", {}, false, false};
  // Untimed, with its result discarded; the openssl benchmark makes the same first pass.
  sha256_file(path);  // warms the page cache
  for (auto _ : state) {
    // Built for each pass, with the whole file as its total.
    ProgressReporter reporter(page, big_size);
    benchmark::DoNotOptimize(sha256_file_with_progress(path, reporter, planned));
  }
  // Bytes for the report: 5 iterations give 5 GiB processed.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * big_size));
}
// Real time, so both benchmarks are measured by the wall clock.
BENCHMARK(sha256_file_ours)->Name("sha256_file/1GiB")->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void sha256_openssl(benchmark::State& state) {
  const auto path = big_file(big_size).string();
  // One untimed run first, matching the warm-up pass of sha256_file.
  run_command({"openssl", "dgst", "-sha256", path});
  // Each time includes starting the openssl process.
  for (auto _ : state) state.SetIterationTime(run_command({"openssl", "dgst", "-sha256", path}));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * big_size));
}
BENCHMARK(sha256_openssl)->Name("openssl_dgst/1GiB")->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tidewell::bench
