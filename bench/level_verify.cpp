// Verifying one room (decode included), as the generator does after every pass.
#include "levels/tools/level_stage_builder.h"
#include "levels/tools/level_verifier.h"

#include <benchmark/benchmark.h>

namespace {

void BM_VerifyRoom(benchmark::State& state) {
    static const km::StageResult stage = km::LevelStageBuilder::BuildStage(
        km::LevelProfileSet::Load(km::LevelProfileSet::DefaultFolder()), 700);
    km::LevelVerifier verifier;
    std::size_t room = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(verifier.Verify(stage.rooms[room]));
        room = (room + 1) % stage.rooms.size();
    }
}
BENCHMARK(BM_VerifyRoom)->Unit(benchmark::kMicrosecond);

} // namespace
