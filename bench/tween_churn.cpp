// The tween side of a busy board: tiles that start short moves, fades and sequences every frame
// and kill the ones still running on them, with hundreds of tweens alive. Kills by key, filing a
// new tween, and stepping and retiring the finished ones are what this keeps an eye on.
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/tween/tween_manager.h"
#include "engine/tween/tweens.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace km {
namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr int kTiles = 108; // a full board of 9 x 12

struct Board {
    Board() {
        Application::ResetForTests();
        TweenManager::Reset();
        for (int i = 0; i < kTiles; ++i) {
            tiles.push_back(GameObject::Create("tile"));
            // Idle pulses that live for ever, as tiles' own animations do.
            Tweens::Scale(*tiles.back()->transform(), 1.05f, 0.8f).SetLoops(-1, LoopType::YOYO);
        }
    }
    ~Board() {
        TweenManager::Reset();
        Application::ResetForTests();
    }
    // What a tile does when it starts to fall: stop what it was doing, then move and flash.
    void Drop(GameObject* tile, float seconds) {
        Tweens::Kill(tile->transform());
        Transform& t = *tile->transform();
        Tweens::MoveLocal(t, t.localPosition() + Vector3{0.0f, -0.6f, 0.0f}, seconds).SetEase(Ease::OUT_QUAD);
        Tweens::NewSequence()
            .Append(Tweens::Scale(t, 0.9f, seconds * 0.5f))
            .Append(Tweens::Scale(t, 1.0f, seconds * 0.5f))
            .SetTarget(&t)
            .OnComplete([] {});
    }
    std::vector<GameObject*> tiles;
};

// A quiet frame: every tile's idle tween steps, a few tiles start to fall.
void BM_TweenFrameQuiet(benchmark::State& state) {
    Board board;
    int next = 0;
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            board.Drop(board.tiles[static_cast<std::size_t>(next++ % kTiles)], 0.25f);
        }
        Application::RunFrame(kStep);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TweenFrameQuiet)->Unit(benchmark::kMicrosecond);

// The refill after a large blast: every tile on the board is killed and restarted in one frame.
void BM_TweenFrameFullRefill(benchmark::State& state) {
    Board board;
    for (auto _ : state) {
        for (GameObject* tile : board.tiles) {
            board.Drop(tile, 0.25f);
        }
        Application::RunFrame(kStep);
    }
    state.SetItemsProcessed(state.iterations() * kTiles);
}
BENCHMARK(BM_TweenFrameFullRefill)->Unit(benchmark::kMicrosecond);

// A kill that finds nothing among the live tweens (the common case while tiles stand still).
void BM_TweenKillMiss(benchmark::State& state) {
    Board board;
    int missing = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tweens::Kill(&missing));
    }
}
BENCHMARK(BM_TweenKillMiss);

} // namespace
} // namespace km
