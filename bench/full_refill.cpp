// The busiest frame of play at the player's clock: the frame that refills a whole 9 x 12 board
// after a blast struck every tile. It plans every fall and spawn, hides the new tiles and starts
// their walks and fade-ins. Each iteration empties the resting board (untimed), times that one
// 1/60 s frame on the thread's CPU clock, then lets the board come to rest again (untimed). The
// room is not drawn, as the bot's rooms are not.
#include "bench_board.h"
#include "board/game_layer.h"
#include "engine/core/application.h"
#include "tiles/tile.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace km;
using namespace km::bench;

constexpr float kStep = 1.0f / 60.0f;

// The timed frame, kept out of line so an instruction-counting profiler can single it out.
[[gnu::noinline]] void RunRefillFrame() {
    Application::RunFrame(kStep);
}

void BM_FullBoardRefillFrame(benchmark::State& state) {
    GameLayer* layer = FullRoom(11, 11);
    // Undrawn, as the bot's rooms are: the frame's own work, not the draw list's.
    Application::SetRenderPhase(false);
    if (!RunUntilWaiting(layer, 4000, kStep)) {
        state.SkipWithError("the room did not reach the wait for a swap");
        return;
    }
    layer->player.levelKeyDropped = true;
    const GameParams& params = GameParams::Instance();
    double busiest = 0.0;
    for (auto _ : state) {
        for (int x = 0; x < params.cols; ++x) {
            for (int y = 0; y < params.rows; ++y) {
                if (Tile* t = layer->gameWorld->TileAt(x, y)) {
                    layer->RemoveTile(t);
                }
            }
        }
        layer->fsm.ChangeState(GameLayer::fsmWaitForDrop);
        const double start = ThreadCpuSeconds();
        RunRefillFrame();
        const double spent = ThreadCpuSeconds() - start;
        state.SetIterationTime(spent);
        busiest = std::max(busiest, spent);
        if (layer->fsm.GetCurrentStateName() != GameLayer::fsmDropTiles) {
            state.SkipWithError("the frame did not start the refill");
            return;
        }
        if (!RunUntilWaiting(layer, 4000, kStep)) {
            state.SkipWithError("the board did not come to rest");
            return;
        }
    }
    state.counters["busiest_us"] = busiest * 1e6;
    GameParams::Instance().test_design_layout = false;
    Application::ResetForTests();
    Application::SetRenderPhase(true);
}
BENCHMARK(BM_FullBoardRefillFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
