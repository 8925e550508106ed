// The busiest frames of the board's effects: two colour bombs swapped on a full 9 x 12 board
// with every template registered (tile art, add-ons, effects), run headless with nothing
// drawing. The combination spawns a ray per tile, blasts, bursts and shards; the run goes frame
// by frame (1/60 s steps) from the swap until the board waits again, and the busiest frame's
// CPU time is reported beside the run's total, the busiest frame before the refill (the
// combination's rays and blasts) and the most particles alive at once. Two more cases: one
// frame with that combination's effects alive, and every catalogue effect spawned at every cell
// in one frame.
#include "bench_board.h"
#include "board/board_prefabs.h"
#include "board/game_layer.h"
#include "board/game_params.h"
#include "effects/effect_prefabs.h"
#include "effects/pat_bomb_color_lightning.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/prefabs.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/render/particle_system.h"
#include "tiles/tile.h"
#include "tiles/tile_pool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

namespace {

using namespace km;
using namespace km::bench;

constexpr float kStep = 1.0f / 60.0f;
constexpr int kMaxFrames = 6000;

GameLayer* FullDrawnRoom(std::uint64_t seed) {
    Application::ResetForTests();
    Random::InitState(seed);
    BoardPrefabs::RegisterAll();
    UseFullRoomLayout(13);
    GameObject::Create("TilePool")->AddComponent<TilePool>();
    auto* layer = GameObject::Create("GameLayer")->AddComponent<GameLayer>();
    BoardPrefabs::Assign(*layer);
    layer->destroyPass.shakeCamera = false;
    return layer;
}

int LiveParticles() {
    int n = 0;
    for (ParticleSystem* ps : FindObjectsOfType<ParticleSystem>()) {
        n += static_cast<int>(ps->particleCount());
    }
    return n;
}

void BM_ColourBombPairWithEveryEffect(benchmark::State& state) {
    GameLayer* layer = FullDrawnRoom(5);
    if (!RunUntilWaiting(layer, 2000, kStep)) {
        state.SkipWithError("the room did not reach the wait for a swap");
        return;
    }
    layer->player.levelKeyDropped = true;
    double busiest = 0.0;
    double busiestBeforeRefill = 0.0;
    double frames = 0.0;
    double runs = 0.0;
    int peakParticles = 0;
    for (auto _ : state) {
        const SwapRunTiming run = RunColourBombPair(layer, kStep, kMaxFrames, [&](int i) {
            if (i % 30 == 0) {
                state.PauseTiming();
                peakParticles = std::max(peakParticles, LiveParticles());
                state.ResumeTiming();
            }
        });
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
    state.counters["peak_particles"] = peakParticles;
    GameParams::Instance().test_design_layout = false;
    Application::ResetForTests();
}
BENCHMARK(BM_ColourBombPairWithEveryEffect)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One frame with the colour bomb pair's effects alive and nothing drawing: a ray per cell (108),
// a burst per cell and the combination's blast. Each frame moves time on by a microsecond so
// that nothing expires while it is measured.
void BM_FrameWithLiveEffects(benchmark::State& state) {
    Application::ResetForTests();
    EffectPrefabs::RegisterAll();
    GameObject* board = GameObject::Create("Board");
    const Vector3 mid{4.0f, 5.5f, 0.0f};
    for (int x = 0; x < 9; ++x) {
        for (int y = 0; y < 12; ++y) {
            const Vector3 at{static_cast<float>(x), static_cast<float>(y), 0.0f};
            GameObject* ray = Prefabs::Instantiate("Prefabs/Particles/PatBombColorLightningFast", board, at);
            ray->GetComponent<PatBombColorLightning>()->ShootWithDelay(mid, at, 0.0f);
            Prefabs::Instantiate("Prefabs/Particles/PatTileDestroyByBomb", board, at);
        }
    }
    Prefabs::Instantiate("Prefabs/Particles/PatBombColorColorDestroy", board, mid);
    for (int i = 0; i < 6; ++i) {
        Application::RunFrame(kStep);
    }
    for (auto _ : state) {
        Application::RunFrame(1e-6f);
    }
    state.counters["effects"] = static_cast<double>(board->transform()->childCount());
    Application::ResetForTests();
}
BENCHMARK(BM_FrameWithLiveEffects)->Unit(benchmark::kMicrosecond);

// Every catalogue effect at each of the 108 cells at once (far beyond any real frame), then the
// frames until all have removed themselves.
void BM_EveryEffectOnEveryCell(benchmark::State& state) {
    Application::ResetForTests();
    EffectPrefabs::RegisterAll();
    GameObject* board = GameObject::Create("Board");
    double spawnFrame = 0.0;
    double busiest = 0.0;
    for (auto _ : state) {
        double start = ThreadCpuSeconds();
        for (const std::string& name : EffectPrefabs::Names()) {
            const std::string path = std::string(EffectPrefabs::kPrefix) + name;
            for (int x = 0; x < 9; ++x) {
                for (int y = 0; y < 12; ++y) {
                    Prefabs::Instantiate(path, board,
                                         Vector3{static_cast<float>(x), static_cast<float>(y), 0.0f});
                }
            }
        }
        Application::RunFrame(kStep);
        spawnFrame = std::max(spawnFrame, ThreadCpuSeconds() - start);
        double total = ThreadCpuSeconds() - start;
        for (int i = 0; i < 700 && board->transform()->childCount() > 0; ++i) {
            start = ThreadCpuSeconds();
            Application::RunFrame(kStep);
            const double spent = ThreadCpuSeconds() - start;
            busiest = std::max(busiest, spent);
            total += spent;
        }
        if (board->transform()->childCount() > 0) {
            state.SkipWithError("effects stayed behind");
            return;
        }
        state.SetIterationTime(total);
    }
    state.counters["spawn_frame_us"] = spawnFrame * 1e6;
    state.counters["busiest_later_frame_us"] = busiest * 1e6;
    Application::ResetForTests();
}
BENCHMARK(BM_EveryEffectOnEveryCell)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
