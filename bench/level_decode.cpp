// Reading level files: parsing a whole stage's file (goal: at most 2 ms) and decoding one room.
#include "levels/game_layout.h"
#include "levels/level_file.h"
#include "levels/tools/level_stage_builder.h"

#include <benchmark/benchmark.h>

namespace {

// Both benchmarks draw on one stage, built on first use and kept for the rest of the process, so
// building it stays outside their timed loops: one parses its file text, the other decodes a
// single room.
const km::StageResult& Stage500() {
    static const km::StageResult stage = km::LevelStageBuilder::BuildStage(
        km::LevelProfileSet::Load(km::LevelProfileSet::DefaultFolder()), 500);
    return stage;
}

void BM_ParseLevelFile(benchmark::State& state) {
    const std::string& text = Stage500().fileText;
    for (auto _ : state) {
        km::LevelFileContent content = km::LevelFile::Read(text, "Level500.json");
        benchmark::DoNotOptimize(content.levelEntries.data());
    }
    // Each iteration reads the whole text, so bytes processed are iterations times its size, which
    // yields a throughput beside the time.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["rooms"] = static_cast<double>(Stage500().rooms.size());
}
BENCHMARK(BM_ParseLevelFile)->Unit(benchmark::kMillisecond);

void BM_DecodeRoom(benchmark::State& state) {
    // Needs a stage of at least 18 rooms.
    const km::LevelStrArray& room = Stage500().rooms[17];
    for (auto _ : state) {
        km::GameLayout layout(room);
        benchmark::DoNotOptimize(layout.layoutCols);
    }
}
BENCHMARK(BM_DecodeRoom)->Unit(benchmark::kMicrosecond);

} // namespace
