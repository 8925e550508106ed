// One computer turn on a busy full 9 x 12 board: three ladybugs walking (and a fourth chance
// to crawl in), six armed ice bombs going off and four colour cubes turning. Only the turn's
// synchronous step is timed; the board is laid out again and its motions played out untimed
// between iterations.
#include "bench_board.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "tiles/tile.h"
#include "tiles/tile_bomb_ice.h"
#include "tiles/tile_color_cube.h"
#include "tiles/tile_lady_bug.h"
#include "tiles/tile_pool.h"
#include "tiles/tile_prefabs.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace km;
using namespace km::bench;

constexpr float kStep = 0.05f;

// Every cell a gem of a colour that makes no line; then the busy kinds.
void LayBusyBoard(GameLayer& layer) {
    for (int x = 0; x < GameConstants::kMaxCols; ++x) {
        for (int y = 0; y < GameConstants::kMaxRows; ++y) {
            if (Tile* old = layer.gameWorld->TileAt(x, y)) {
                layer.RemoveTile(old);
            }
            layer.AddTile(x, y, TILE_TYPE::NORMAL, (x + 2 * y) % 6 + 1);
        }
    }
    auto put = [&layer](int x, int y, TILE_TYPE type, int subType) {
        layer.RemoveTile(layer.gameWorld->TileAt(x, y));
        return TileOf(layer.AddTile(x, y, type, subType));
    };
    const int bugs[3][3] = {{2, 3, 0}, {6, 8, 1}, {4, 10, 3}};
    for (const auto& b : bugs) {
        dynamic_cast<TileLadyBug*>(put(b[0], b[1], TILE_TYPE::LADYBUG, 2))->SetFacingDirection(b[2]);
    }
    const int ices[6][2] = {{1, 1}, {4, 1}, {7, 1}, {1, 6}, {4, 6}, {7, 6}};
    for (const auto& c : ices) {
        dynamic_cast<TileBombIce*>(put(c[0], c[1], TILE_TYPE::ICEBOMB, -1))->activated = true;
    }
    const int cubes[4][2] = {{0, 4}, {8, 4}, {3, 9}, {6, 5}};
    for (const auto& c : cubes) {
        dynamic_cast<TileColorCube*>(put(c[0], c[1], TILE_TYPE::COLORCUBE, 3))->ExecuteStep(1);
    }
    layer.hasLadyBug = true;
    layer.cpuTurn.checkingLadyBugMove = true;
    layer.cpuTurn.checkingCPUExecuted = false;
    layer.cpuTurn.checkingLadyBugGen = false;
    layer.player.levelDropLadyBugChance = 100.0f;
    layer.player.levelLastLadyBugAppearStep = -1000;
}

void BM_CPUTurnOnABusyBoard(benchmark::State& state) {
    GameLayer* layer = FullRoom(5, 11);
    for (int i = 0; i < 400 && layer->fsm.GetCurrentStateName() != GameLayer::fsmWaitForTouch; ++i) {
        Application::RunFrame(kStep);
    }
    if (layer->fsm.GetCurrentStateName() != GameLayer::fsmWaitForTouch) {
        state.SkipWithError("the room did not reach the wait for a swap");
        return;
    }
    // Held out of play: only the turn and the tiles' own motions run.
    layer->fsm.ChangeState(GameLayer::fsmGameEnd);
    for (auto _ : state) {
        LayBusyBoard(*layer);
        const auto start = std::chrono::steady_clock::now();
        const bool delayed = layer->PerformCPUMovement();
        const auto stop = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(delayed);
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        for (int i = 0; i < 40; ++i) {
            Application::RunFrame(kStep);
        }
    }
    GameParams::Instance().test_design_layout = false;
    Application::ResetForTests();
}
BENCHMARK(BM_CPUTurnOnABusyBoard)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
