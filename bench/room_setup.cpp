// A full room set-up: layout decoding, centring, border, highlights and backgrounds, the fill
// with its playability checks, add-ons, back tiles, spawn points and teleports. Uses the
// shipped level file of stage 1 when it has been built, else a full 9 x 12 room.
#include "board/game_layer.h"
#include "board/game_params.h"
#include "board/game_scene.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "levels/level_json_manager.h"
#include "tiles/tile_pool.h"
#include "tiles/tile_prefabs.h"

#include <benchmark/benchmark.h>

#include <string>

namespace km {
namespace {

LevelStrArray FullRoomStrings() {
    std::string layer = "0, 0, 0, 0, 0, 0, 0, 0, 0";
    for (int i = 0; i < 108; ++i) {
        layer += ", 13";
    }
    return {layer};
}

LevelStrArray RoomStrings(int room) {
    LevelJSONManager& manager = LevelJSONManager::Instance();
    if (Resources::Find(LevelJSONManager::LevelResourceName(1)) &&
        manager.Load(LevelJSONManager::LevelResourceName(1))) {
        if (auto strings = manager.GetLevelStr(room)) {
            return *strings;
        }
    }
    return FullRoomStrings();
}

// One set-up from the machine's first state to the ready state, with pooled tiles new.
void SetUpOnce(const LevelStrArray& strings, std::uint64_t seed, benchmark::State& state) {
    state.PauseTiming();
    Application::ResetForTests();
    Random::InitState(seed);
    GameParams& params = GameParams::Instance();
    params.test_design_layout = true;
    params.test_design_layout_levelStrArray = strings;
    GameObject::Create("TilePool")->AddComponent<TilePool>();
    GameLayer* layer = GameObject::Create("GameLayer")->AddComponent<GameLayer>();
    state.ResumeTiming();
    layer->SetupFSM();
    layer->fsm.ChangeState(GameLayer::fsmSetupGameBoard);
    benchmark::DoNotOptimize(layer->fsm.GetCurrentStateName());
    state.PauseTiming();
    if (layer->fsm.GetCurrentStateName() != GameLayer::fsmReadyToStartGame) {
        state.SkipWithError("the room did not reach the ready state");
    }
    Application::ResetForTests();
    state.ResumeTiming();
}

void BM_RoomSetupHeadless(benchmark::State& state) {
    TilePrefabs::RegisterAll();
    const LevelStrArray strings = RoomStrings(static_cast<int>(state.range(0)));
    std::uint64_t seed = 1;
    for (auto _ : state) {
        SetUpOnce(strings, seed++, state);
    }
    GameParams::Instance().test_design_layout = false;
}
BENCHMARK(BM_RoomSetupHeadless)->Arg(0)->Arg(9)->Arg(29)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace km
