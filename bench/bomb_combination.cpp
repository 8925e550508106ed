// The busiest combination: two colour bombs swapped on a full 9 x 12 board, which strikes every
// tile and refills the board. One iteration is one run, frame by frame (50 ms steps), from the
// swap until the board waits for the next swap again; each frame's CPU time is taken, and the
// busiest frame of the run is reported beside the run's total, and the busiest frame before the
// refill starts (the combination's own work; the refill then plans a whole board of falls).
#include "bench_board.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "tiles/tile.h"
#include "tiles/tile_pool.h"
#include "tiles/tile_prefabs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

namespace {

using namespace km;
using namespace km::bench;

constexpr float kStep = 0.05f;
constexpr int kMaxFrames = 4000;

void BM_ColourBombWithColourBombFullBoard(benchmark::State& state) {
    GameLayer* layer = FullRoom(5);
    if (!RunUntilWaiting(layer, 400, kStep)) {
        state.SkipWithError("the room did not reach the wait for a swap");
        return;
    }
    // Every back tile is struck; no key may drop in and end the room.
    layer->player.levelKeyDropped = true;
    double busiest = 0.0;
    double busiestBeforeRefill = 0.0;
    double frames = 0.0;
    double runs = 0.0;
    for (auto _ : state) {
        const SwapRunTiming run = RunColourBombPair(layer, kStep, kMaxFrames);
        busiest = std::max(busiest, run.busiestSeconds);
        busiestBeforeRefill = std::max(busiestBeforeRefill, run.busiestBeforeRefillSeconds);
        frames += run.frames;
        if (!run.rested) {
            state.SkipWithError("the board did not come to rest");
            return;
        }
        runs += 1.0;
        state.SetIterationTime(run.totalSeconds);
    }
    state.counters["busiest_frame_us"] = busiest * 1e6;
    state.counters["busiest_before_refill_us"] = busiestBeforeRefill * 1e6;
    state.counters["frames_per_run"] = runs > 0.0 ? frames / runs : 0.0;
    GameParams::Instance().test_design_layout = false;
    Application::ResetForTests();
}
BENCHMARK(BM_ColourBombWithColourBombFullBoard)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
