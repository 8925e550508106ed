// What the board benchmarks share: a full 9 x 12 room made from a one-code layout, the test
// for a board waiting for the next swap, and the thread's CPU clock for timing single frames.
#pragma once

#include "board/game_layer.h"
#include "board/game_params.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "tiles/tile_pool.h"
#include "tiles/tile_prefabs.h"

#include <cstdint>
#include <ctime>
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
    return layer->fsm.GetCurrentStateName() == GameLayer::fsmWaitForTouch && layer->checkedNoMove &&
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

} // namespace km::bench
