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
        for (int x : {4, 5}) {
            if (Tile* old = layer->gameWorld->TileAt(x, 5)) {
                layer->RemoveTile(old);
            }
            layer->AddTile(x, 5, TILE_TYPE::BOMBCOLOR, -1);
        }
        layer->checkedNoMove = false;
        Application::RunFrame(kStep);
        layer->RequestSwap(4, 5, 0);
        double total = 0.0;
        bool rest = false;
        bool refilling = false;
        for (int i = 0; i < kMaxFrames && !rest; ++i) {
            const double start = ThreadCpuSeconds();
            Application::RunFrame(kStep);
            const double spent = ThreadCpuSeconds() - start;
            total += spent;
            busiest = std::max(busiest, spent);
            refilling = refilling || layer->fsm.GetCurrentStateName() == GameLayer::fsmDropTiles;
            if (!refilling) {
                busiestBeforeRefill = std::max(busiestBeforeRefill, spent);
            }
            frames += 1.0;
            rest = Waiting(layer);
        }
        if (!rest) {
            state.SkipWithError("the board did not come to rest");
            return;
        }
        runs += 1.0;
        state.SetIterationTime(total);
    }
    state.counters["busiest_frame_us"] = busiest * 1e6;
    state.counters["busiest_before_refill_us"] = busiestBeforeRefill * 1e6;
    state.counters["frames_per_run"] = runs > 0.0 ? frames / runs : 0.0;
    GameParams::Instance().test_design_layout = false;
    Application::ResetForTests();
}
BENCHMARK(BM_ColourBombWithColourBombFullBoard)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
