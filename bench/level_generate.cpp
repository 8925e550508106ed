// Making levels: one stage, and every shipped stage on two jobs with each file read back and
// verified (the build's own run; goal: at most 60 s on 2 cores).
#include "levels/tools/level_stage_builder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

// Profiles are loaded on first use and shared by both benchmarks. One builds a single stage per
// iteration, while the other runs the whole batch into a temporary folder and deletes it
// afterwards.
const km::LevelProfileSet& Profiles() {
    static const km::LevelProfileSet profiles =
        km::LevelProfileSet::Load(km::LevelProfileSet::DefaultFolder());
    return profiles;
}

void BM_GenerateStage(benchmark::State& state) {
    const int stage = static_cast<int>(state.range(0));
    for (auto _ : state) {
        km::StageResult result = km::LevelStageBuilder::BuildStage(Profiles(), stage);
        benchmark::DoNotOptimize(result.fileText.data());
    }
}
BENCHMARK(BM_GenerateStage)->Arg(1)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_GenerateAndVerifyAllStagesJobs2(benchmark::State& state) {
    // The process id keeps two runs at the same time out of each other's folder.
    const auto dir =
        std::filesystem::temp_directory_path() / ("km_bench_levels_" + std::to_string(::getpid()));
    for (auto _ : state) {
        km::LevelBatchOptions options;
        options.firstStage = 1;
        options.lastStage = 1000;
        options.jobs = 2;
        options.outDir = dir;
        options.verifyWritten = true;
        const km::LevelBatchResult result = km::LevelStageBuilder::Run(Profiles(), options);
        state.counters["rooms"] = result.stats.rooms;
        state.counters["verified"] = result.verifiedRooms;
        // Errors do not stop the benchmark, so a time only counts as a full run when this is zero.
        state.counters["errors"] = static_cast<double>(result.errors.size());
    }
    std::filesystem::remove_all(dir);
}
// Wall time is used because the main thread's CPU time would leave out work done on other threads.
BENCHMARK(BM_GenerateAndVerifyAllStagesJobs2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
