// Runs every benchmark, then sets each figure beside its reference and goal.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Run = benchmark::BenchmarkReporter::Run;

// Prints each run as the console reporter does, and also keeps the last iteration run under each
// benchmark name so that summarise can read the figures after every benchmark has finished.
class Recorder : public benchmark::ConsoleReporter {
 public:
  Recorder() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      // Only iteration runs are kept; aggregate rows such as means are skipped.
      if (run.run_type == Run::RT_Iteration) runs_[run.benchmark_name()] = run;
    }
  }

  // The run whose name begins with `prefix`.
  const Run* find(const std::string& prefix) const {
    // Names carry suffixes added by the library, so matching is by prefix; the map is sorted, so
    // the first matching name wins, and runs that reported an error are passed over.
    for (const auto& [name, run] : runs_) {
      if (name.rfind(prefix, 0) == 0 && !run.error_occurred) return &run;
    }
    return nullptr;
  }

 private:
  std::map<std::string, Run> runs_;
};

// Mean seconds per iteration of the recorded real time.
double seconds(const Run& run) { return run.real_accumulated_time / static_cast<double>(run.iterations); }

double counter(const Run& run, const char* name) {
  const auto found = run.counters.find(name);
  // A counter the run did not set reads as 0.
  return found == run.counters.end() ? 0 : found->second.value;
}

const char* verdict(bool met) { return met ? "met" : "NOT MET"; }

void summarise(const Recorder& recorder) {
  std::printf("\n== Figures (ours beside the reference, on the same data)\n");

  const Run* ours = recorder.find("sha256_file/1GiB");
  const Run* openssl = recorder.find("openssl_dgst/1GiB");
  if (ours && openssl) {
    const double gib = 1 << 30;
    // Decimal GB per second: 1 GiB in 0.5 s gives 1073741824 / 0.5 / 1e9 = 2.15.
    const double ours_rate = gib / seconds(*ours) / 1e9;
    const double openssl_rate = gib / seconds(*openssl) / 1e9;
    const double share = 100 * ours_rate / openssl_rate;
    std::printf(
        "sha256_file, 1 GiB, progress on: %.2f GB/s; openssl dgst -sha256: %.2f GB/s; %.0f %% of it "
        "(goal >= 95 %%: %s)\n",
        ours_rate, openssl_rate, share, verdict(share >= 95));
  }

  std::optional<double> plan_100k;
  for (const char* count : {"100000", "200000"}) {
    const Run* plan = recorder.find(std::string("plan_patch/") + count);
    const Run* find = recorder.find(std::string("find_stat_walk/") + count);
    // A count whose plan or find run is missing or failed prints nothing.
    if (!plan || !find) continue;
    // Plan time over find time: 150 ms against 100 ms is 1.5x, which still meets the goal.
    const double ratio = seconds(*plan) / seconds(*find);
    std::printf(
        "plan_patch, %s recorded unchanged files: %.0f ms; find -printf '%%s %%T@': %.0f ms; %.2fx "
        "(goal <= 1.5x: %s)\n",
        count, 1e3 * seconds(*plan), 1e3 * seconds(*find), ratio, verdict(ratio <= 1.5));
    // The 100000 count comes first in the loop, so the growth line prints only when both counts
    // ran.
    if (std::string(count) == "100000")
      plan_100k = seconds(*plan);
    else if (plan_100k)
      std::printf("plan_patch growth from 100000 to 200000 files: %.2fx (linear: 2x)\n", seconds(*plan) / *plan_100k);
  }

  for (const auto& [prefix, label] :
       std::vector<std::pair<std::string, std::string>>{{"manifest_read/100000", "manifest read, 100000 files"},
                                                        {"state_write/100000", "install state write, 100000 records"},
                                                        {"state_read/100000", "install state read, 100000 records"}}) {
    const Run* run = recorder.find(prefix);
    if (!run) continue;
    // Peak heap over file size, as set by the records benchmarks.
    const double peak_ratio = counter(*run, "peak_x_file");
    std::printf("%s (%.1f MB): %.3f s (goal < 0.5 s: %s); peak heap %.1f MB = %.2fx the file (goal < 4x: %s)\n",
                label.c_str(), counter(*run, "file_bytes") / 1e6, seconds(*run), verdict(seconds(*run) < 0.5),
                counter(*run, "peak_bytes") / 1e6, peak_ratio, verdict(peak_ratio < 4));
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Returns 1 on arguments the library did not take as its own flags.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  // Runs after Shutdown; the recorder still holds every kept run.
  summarise(recorder);
  return 0;
}
