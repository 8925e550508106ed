// What the board benchmarks share: a full 9 x 12 room made from a one-code layout, the test
// for a board waiting for the next swap, and the thread's CPU clock for timing single frames.
#pragma once

#include "board/game_layer.h"
#include "board/game_params.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "tiles/tile.h"
#include "tiles/tile_pool.h"
#include "tiles/tile_prefabs.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace km::bench {

// CPU seconds of this thread: other load on the machine does not count.
inline double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The layout string of a full room: the top row (first nine codes) empty, every other cell
// `floorCode` (13: a gem on a back tile; 11: a plain gem).
inline std::string FullRoomLayout(int floorCode) {
    std::string cells;
    for (int i = 0; i < 117; ++i) {
        cells += (i ? ", " : "") + (i < 9 ? std::string("0") : std::to_string(floorCode));
    }
    return cells;
}

// Points the next GameLayer at that layout.
inline void UseFullRoomLayout(int floorCode) {
    GameParams& params = GameParams::Instance();
    params.test_design_layout = true;
    params.test_design_layout_levelStrArray = {FullRoomLayout(floorCode)};
}

// A fresh engine with the tile templates and a full room's controller, not yet set up.
inline GameLayer* FullRoom(std::uint64_t seed, int floorCode = 13) {
    Application::ResetForTests();
    Random::InitState(seed);
    TilePrefabs::RegisterAll();
    UseFullRoomLayout(floorCode);
    GameObject::Create("TilePool")->AddComponent<TilePool>();
    return GameObject::Create("GameLayer")->AddComponent<GameLayer>();
}

// Waiting for a swap with the no-move check done and nothing moving.
inline bool Waiting(const GameLayer* layer) {
    return layer->fsm.GetCurrentStateName() == GameLayer::fsmWaitForTouch && layer->swapInput.checkedNoMove &&
           layer->IsBoardStable();
}

inline bool RunUntilWaiting(GameLayer* layer, int maxFrames, float step) {
    for (int i = 0; i < maxFrames; ++i) {
        Application::RunFrame(step);
        if (Waiting(layer)) {
            return true;
        }
    }
    return false;
}

// One run of the busiest combination, frame by frame.
struct SwapRunTiming {
    double totalSeconds = 0.0;
    double busiestSeconds = 0.0;
    // The busiest frame before the refill starts: the combination's own work.
    double busiestBeforeRefillSeconds = 0.0;
    int frames = 0;
    bool rested = false;
};

// Plants two colour bombs at (4, 5) and (5, 5) of a room waiting for a swap, swaps them and runs
// frame by frame until the board waits again (at most maxFrames), timing each frame on the
// thread's CPU clock. `afterFrame(i)` runs after frame i, outside the timing.
inline SwapRunTiming RunColourBombPair(GameLayer* layer, float step, int maxFrames,
                                       const std::function<void(int)>& afterFrame = {}) {
    for (int x : {4, 5}) {
        if (Tile* old = layer->gameWorld->TileAt(x, 5)) {
            layer->RemoveTile(old);
        }
        layer->AddTile(x, 5, TILE_TYPE::BOMBCOLOR, -1);
    }
    layer->swapInput.checkedNoMove = false;
    Application::RunFrame(step);
    layer->RequestSwap(4, 5, 0);
    SwapRunTiming run;
    bool refilling = false;
    for (int i = 0; i < maxFrames && !run.rested; ++i) {
        const double start = ThreadCpuSeconds();
        Application::RunFrame(step);
        const double spent = ThreadCpuSeconds() - start;
        run.totalSeconds += spent;
        run.busiestSeconds = std::max(run.busiestSeconds, spent);
        refilling = refilling || layer->fsm.GetCurrentStateName() == GameLayer::fsmDropTiles;
        if (!refilling) {
            run.busiestBeforeRefillSeconds = std::max(run.busiestBeforeRefillSeconds, spent);
        }
        run.frames += 1;
        run.rested = Waiting(layer);
        if (afterFrame) {
            afterFrame(i);
        }
    }
    return run;
}

} // namespace km::bench
