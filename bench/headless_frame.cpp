// One headless frame of a busy scene: 300 sprites, each moved by a running tween, through the
// whole frame loop and drawn by the software renderer.
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/headless/headless_platform.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tweens.h"

#include <benchmark/benchmark.h>

namespace km {
namespace {

constexpr int kSprites = 300;
constexpr int kColumns = 15;

void BuildBusyScene(Scene&) {
    for (int i = 0; i < kSprites; ++i) {
        GameObject* tile = GameObject::Create("Tile");
        const float x = -4.2f + 0.6f * static_cast<float>(i % kColumns);
        const float y = -6.0f + 0.6f * static_cast<float>(i / kColumns);
        tile->transform()->SetPosition({x, y, 0.0f});
        auto* sprite = tile->AddComponent<SpriteRenderer>();
        sprite->sprite = SpriteAtlas::FindTile(1 + i % 6);
        sprite->size = {0.55f, 0.55f};
        Tweens::Move(*tile->transform(), {x + 0.3f, y + 0.3f, 0.0f}, 1.0f + 0.01f * static_cast<float>(i))
            .SetLoops(-1, LoopType::YOYO)
            .SetEase(Ease::IN_OUT_SINE);
    }
}

void BM_HeadlessFrame(benchmark::State& state) {
    Application::ResetForTests();
    SceneManager::RegisterScene("BenchBusy", BuildBusyScene);
    HeadlessOptions options;
    options.width = kDesignWidth / 2;
    options.height = kDesignHeight / 2;
    options.drawEveryFrame = true;
    HeadlessPlatform platform(options);
    SceneManager::LoadScene("BenchBusy");
    platform.RunFrames(2); // loaded, tweens started
    for (auto _ : state) {
        platform.RunFrames(1);
    }
    state.counters["sprites"] = static_cast<double>(RenderList::Main().Size());
    Application::ResetForTests();
}
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMicrosecond);

// The same frame without drawing: the cost of the engine's own work.
void BM_HeadlessFrameNoDraw(benchmark::State& state) {
    Application::ResetForTests();
    SceneManager::RegisterScene("BenchBusy", BuildBusyScene);
    HeadlessPlatform platform;
    SceneManager::LoadScene("BenchBusy");
    platform.RunFrames(2);
    for (auto _ : state) {
        platform.RunFrames(1);
    }
    Application::ResetForTests();
}
BENCHMARK(BM_HeadlessFrameNoDraw)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace km
