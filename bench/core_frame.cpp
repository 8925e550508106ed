// The engine core's share of a frame: Update of many components, due delayed calls and
// running routines, and objects made and destroyed every frame.
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/routine.h"

#include <benchmark/benchmark.h>

namespace km {
namespace {

constexpr float kStep = 1.0f / 60.0f;

struct Spinner : Component {
    void Update() override {
        transform()->SetLocalRotationDegrees(transform()->localRotationDegrees() + 1.0f);
    }
};

Routine Blink(GameObject* object) {
    for (;;) {
        co_await WaitForSeconds(0.05f);
        object->transform()->Translate({0.01f, 0.0f, 0.0f});
    }
}

// `count` objects each with an updating component, a repeating call and a routine.
void BM_CoreFrame(benchmark::State& state) {
    Application::ResetForTests();
    const int count = static_cast<int>(state.range(0));
    GameObject* board = GameObject::Create("board");
    for (int i = 0; i < count; ++i) {
        GameObject* tile = GameObject::Create("tile", board);
        auto* spinner = tile->AddComponent<Spinner>();
        spinner->InvokeRepeating("pulse", 0.0f, 0.1f, [tile] {
            tile->transform()->Translate({0.0f, 0.01f, 0.0f});
        });
        spinner->StartCoroutine(Blink(tile));
    }
    for (auto _ : state) {
        Application::RunFrame(kStep);
    }
    state.SetItemsProcessed(state.iterations() * count);
    Application::ResetForTests();
}
BENCHMARK(BM_CoreFrame)->Arg(300)->Arg(1000);

// Twenty effect objects made and twenty destroyed each frame, as a busy board does.
void BM_CoreCreateDestroy(benchmark::State& state) {
    Application::ResetForTests();
    constexpr int kPerFrame = 20;
    for (auto _ : state) {
        for (int i = 0; i < kPerFrame; ++i) {
            GameObject* effect = GameObject::Create("effect");
            effect->AddComponent<Spinner>();
            GameObject::Create("spark", effect);
            GameObject::Destroy(effect, 0.1f);
        }
        Application::RunFrame(kStep);
    }
    state.SetItemsProcessed(state.iterations() * kPerFrame);
    Application::ResetForTests();
}
BENCHMARK(BM_CoreCreateDestroy);

} // namespace
} // namespace km
