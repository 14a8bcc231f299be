// The download stream with 16 downloads in flight, fetching, hashing and
// installing a set of files from nginx on loopback, beside `curl --parallel`
// and `aria2c` fetching the same files with 16 transfers at a time (which
// only write them).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_data.hpp"
#include "install/sha256_file.hpp"
#include "loopback_nginx.hpp"
#include "patch/download_stream.hpp"
#include "platform/root_certificates.hpp"
#include "run_command.hpp"

namespace tidewell::bench {
namespace {

namespace fs = std::filesystem;

// The same limit is given to all three tools, so they fetch with equal parallelism.
constexpr std::size_t in_flight = 16;

// Discards every progress event the reporter emits.
class NoPage : public EventSink {
 public:
  void emit(std::string_view, std::string) override {}
};

// A set of served files; names and digests line up by file index.
struct Served {
  std::size_t count;
  std::size_t size;
  fs::path root;
  std::vector<std::string> names;
  std::vector<std::string> digests;

  // Widened before multiplying: 2000 files of 16 KiB give 32,768,000 bytes.
  std::uint64_t bytes() const { return std::uint64_t{count} * size; }
};

// `count` files of `size` bytes each, every one with content of its own.
void write_varied(const fs::path& path, std::size_t size, std::uint64_t seed) {
  // One word more than size / 8, so the buffer covers sizes that are not a multiple of 8; only the
  // first size bytes are written.
  std::vector<std::uint64_t> words(size / 8 + 1);
  // The + 1 keeps the state nonzero for seed 0, which a shift-and-xor step would otherwise leave
  // at zero forever.
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (auto& word : words) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    word = x;
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(words.data()), static_cast<long>(size));
}

const Served& served(std::size_t count, std::size_t size) {
  // Sets made earlier in this process, held by pointer so that references already returned stay
  // valid when the vector grows.
  static std::vector<std::unique_ptr<Served>> made;
  for (const auto& set : made)
    if (set->count == count && set->size == size) return *set;

  auto set = std::make_unique<Served>(
      Served{count, size, data_folder() / ("served-" + std::to_string(count) + "x" + std::to_string(size))});
  fs::create_directories(set->root);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = "f" + std::to_string(i) + ".bin";
    const fs::path path = set->root / name;
    // Files from earlier runs are kept when their size matches; each digest is still computed from
    // the file on disk.
    if (!fs::exists(path) || fs::file_size(path) != size) write_varied(path, size, i);
    set->names.push_back(name);
    set->digests.push_back(*sha256_file(path));
  }
  made.push_back(std::move(set));
  return *made.back();
}

fs::path fresh_folder(const std::string& name) {
  const fs::path folder = data_folder() / "downloads" / name;
  // Wiped each iteration, so every download starts into an empty folder.
  fs::remove_all(folder);
  fs::create_directories(folder / ".patch-tmp");
  return folder;
}

using Clock = std::chrono::steady_clock;

void download_stream_ours(benchmark::State& state) {
  const Served& set = served(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  LoopbackNginx nginx(set.root, data_folder() / "nginx");
  const auto client = http::Client::build(http::download_client_settings(platform::embedded_roots_pem()));
  NoPage page;

  std::vector<DownloadJob> jobs;
  // Jobs are built once, each as a missing file, and reused by every iteration.
  for (std::size_t i = 0; i < set.count; ++i) {
    const ManifestFile file{set.names[i], set.digests[i], set.size, nginx.url(set.names[i]), {}, false, false};
    jobs.push_back({PlanEntry{file, PlanReason::Missing}, i, {}});
  }

  for (auto _ : state) {
    const fs::path install = fresh_folder("ours");
    // Only the target paths change, to point into the fresh folder.
    for (auto& job : jobs) job.target_path = install / job.planned.manifest_file.path;
    ProgressReporter reporter(page, set.bytes());
    DownloadContext context{.reporter = reporter,
                            .client = *client,
                            .manifest_address = *url::parse(nginx.url("manifest")),
                            .dev_mode = true,
                            .install_root = install,
                            .game_executable = std::nullopt};
    // Timing starts after folder setup, so wiping earlier output is not measured.
    const auto start = Clock::now();
    DownloadStream stream(jobs, in_flight, context);
    // Polls until it yields nothing; the first failed result throws and ends the benchmark.
    while (auto result = download_stream_poll(stream))
      if (!*result) throw std::runtime_error("download failed: " + patch_error_text(result->error()));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.bytes()));
}

void curl_parallel(benchmark::State& state) {
  const Served& set = served(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  LoopbackNginx nginx(set.root, data_folder() / "nginx");
  for (auto _ : state) {
    const fs::path out = fresh_folder("curl");
    std::vector<std::string> argv = {"curl", "-sSf",           "--no-progress-meter",
                                     "-Z",   "--parallel-max", std::to_string(in_flight)};
    for (const auto& name : set.names) {
      // One -o and one URL per file; curl pairs them in order.
      argv.insert(argv.end(), {"-o", (out / name).string(), nginx.url(name)});
    }
    // The time includes starting curl itself.
    state.SetIterationTime(run_command(argv));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.bytes()));
}

void aria2c(benchmark::State& state) {
  const Served& set = served(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  LoopbackNginx nginx(set.root, data_folder() / "nginx");
  const fs::path list = data_folder() / "aria2c-list.txt";
  {
    std::ofstream out(list);
    for (const auto& name : set.names) out << nginx.url(name) << "\n  out=" << name << "\n";
  }
  for (auto _ : state) {
    const fs::path out = fresh_folder("aria2c");
    state.SetIterationTime(
        run_command({"aria2c", "-q", "-j", std::to_string(in_flight), "-x", "1", "--file-allocation=none",
                     "--allow-overwrite=true", "--auto-file-renaming=false", "-d", out.string(), "-i", list.string()}));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.bytes()));
}

void shapes(benchmark::internal::Benchmark* bench) {
  // Two shapes: 64 files of 8 MiB, 512 MiB in all, and 2000 files of 16 KiB, about 31 MiB; each
  // runs three timed iterations.
  bench->Args({64, 8 << 20})->Args({2000, 16 << 10})->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(download_stream_ours)->Name("download_stream")->Apply(shapes);
BENCHMARK(curl_parallel)->Name("curl_parallel")->Apply(shapes);
BENCHMARK(aria2c)->Name("aria2c")->Apply(shapes);

}  // namespace
}  // namespace tidewell::bench
