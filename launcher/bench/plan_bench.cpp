// plan_patch over recorded, unchanged install trees, beside a bare stat walk
// of the same tree by `find`.

#include <benchmark/benchmark.h>

#include "bench_data.hpp"
#include "patch/update_plan.hpp"
#include "run_command.hpp"

namespace tidewell::bench {
namespace {

void plan_patch_ours(benchmark::State& state) {
  const auto tree = install_tree(static_cast<std::size_t>(state.range(0)));
  // A non-empty plan means the tree does not match its records, so the timing would measure other
  // work; the benchmark is then marked failed.
  if (!plan_patch(tree.manifest, tree.state, tree.root).empty()) state.SkipWithError("the tree is not up to date");
  // The tree and its records are built before the loop, so only planning is timed.
  for (auto _ : state) benchmark::DoNotOptimize(plan_patch(tree.manifest, tree.state, tree.root));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(plan_patch_ours)
    ->Name("plan_patch")
    ->Arg(100000)
    ->Arg(200000)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void find_stat_walk(benchmark::State& state) {
  const auto root = install_tree(static_cast<std::size_t>(state.range(0))).root.string();
  // Prints the size and modification time of every entry, so find must stat each entry of the
  // tree.
  const std::vector<std::string> command = {"find", root, "-printf", "%s %T@\\n"};
  // An untimed run first, so both sides start from a tree already walked.
  run_command(command);
  for (auto _ : state) state.SetIterationTime(run_command(command));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(find_stat_walk)
    ->Name("find_stat_walk")
    ->Arg(100000)
    ->Arg(200000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tidewell::bench
