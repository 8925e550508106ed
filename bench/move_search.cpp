// The move search runs at every wait for a swap and hundreds of times while a room is filled;
// this measures it on full 9 x 12 boards of the first shipped rooms (goal: 1 us or less).
#include "bench_board.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "levels/level_json_manager.h"
#include "tiles/tile_pool.h"
#include "tiles/tile_prefabs.h"

#include <benchmark/benchmark.h>

namespace {

using namespace km;

// A room of 9 x 12 cells of random gems on back tiles, set up and waiting for a swap.
GameLayer* ReadyFullRoom(std::uint64_t seed) {
    GameLayer* layer = bench::FullRoom(seed);
    for (int i = 0; i < 200 && layer->fsm.GetCurrentStateName() != GameLayer::fsmWaitForTouch; ++i) {
        Application::RunFrame(0.05f);
    }
    return layer;
}

void BM_MoveSearchFullBoard(benchmark::State& state) {
    GameLayer* layer = ReadyFullRoom(static_cast<std::uint64_t>(state.range(0)));
    if (layer->fsm.GetCurrentStateName() != GameLayer::fsmWaitForTouch) {
        state.SkipWithError("the room did not reach the wait for a swap");
        return;
    }
    for (auto _ : state) {
        layer->DetectPossibleSwap();
        benchmark::DoNotOptimize(layer->possibleSwapList.data());
    }
    state.counters["moves"] = static_cast<double>(layer->possibleSwapList.size());
    GameParams::Instance().test_design_layout = false;
    Application::ResetForTests();
}
BENCHMARK(BM_MoveSearchFullBoard)->Arg(1)->Arg(2)->Arg(3);

} // namespace
