// The start-up cost of the art: every sprite of the game (built-in, board, effects) drawn with
// cairo and packed into the atlas, as the first frame does. Each run re-draws the whole atlas.
#include "board/board_art.h"
#include "engine/render/sprite_atlas.h"
#include "tiles/effect_art.h"

#include <benchmark/benchmark.h>

namespace {

using namespace km;

void BM_AtlasBuild(benchmark::State& state) {
    SpriteAtlas& atlas = SpriteAtlas::Instance();
    BoardArt::EnsureSprites();
    EffectArt::EnsureSprites();
    for (auto _ : state) {
        // Adding a sprite marks the atlas for a full re-draw on the next read.
        atlas.Add("bench_marker", 8, 8, [](cairo_t*, double, double) {});
        benchmark::DoNotOptimize(atlas.Pixels().data());
    }
    state.counters["sprites"] = atlas.SpriteCount();
    state.counters["height_px"] = atlas.Height();
}
BENCHMARK(BM_AtlasBuild)->Unit(benchmark::kMillisecond);

} // namespace
