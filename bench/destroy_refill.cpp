// After a row bomb's blast: the destroy pass and the refill that plans every fall and spawn
// at once, on a full 9 x 12 board. Only those two synchronous steps are timed; the blast and
// the walking that follows run untimed between iterations.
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

#include <chrono>

namespace {

using namespace km;
using namespace km::bench;

constexpr float kStep = 0.05f;

void BM_DestroyPassAndRefillAfterRowBomb(benchmark::State& state) {
    GameLayer* layer = FullRoom(3);
    if (!RunUntilWaiting(layer, 400, kStep)) {
        state.SkipWithError("the room did not reach the wait for a swap");
        return;
    }
    // The blasts break the back tiles; no key may drop in and end the room.
    layer->player.levelKeyDropped = true;
    int row = 0;
    for (auto _ : state) {
        // The blast, untimed: a row bomb in the middle of a row goes off and its row empties.
        const int y = row++ % 6;
        if (Tile* old = layer->gameWorld->TileAt(4, y)) {
            layer->RemoveTile(old);
        }
        Tile* bomb = TileOf(layer->AddTile(4, y, TILE_TYPE::BOMBHORIZONTAL, 1));
        bomb->DestoryTileWithEffect(TILE_DELETE_EFFECT::MATCH, 0.0f);
        for (int i = 0; i < 60 && layer->gameWorld->TileAt(4, y) == bomb; ++i) {
            Application::RunFrame(kStep);
        }
        const auto start = std::chrono::steady_clock::now();
        layer->fsm.ChangeState(GameLayer::fsmDestroyTiles);
        layer->PerformDropTiles();
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        if (!RunUntilWaiting(layer, 2000, kStep)) {
            state.SkipWithError("the board did not come to rest");
            return;
        }
    }
    GameParams::Instance().test_design_layout = false;
    Application::ResetForTests();
}
BENCHMARK(BM_DestroyPassAndRefillAfterRowBomb)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
