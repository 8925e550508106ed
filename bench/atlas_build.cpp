// The start-up cost of the art: every sprite of the game (built-in, board, effects) drawn with
// cairo and packed into the atlas, as the first frame does. Each run re-draws the whole atlas.
#include "board/board_art.h"
#include "effects/effect_art.h"
#include "engine/render/sprite_atlas.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

using namespace km;

void BM_AtlasBuild(benchmark::State& state) {
    SpriteAtlas& atlas = SpriteAtlas::Instance();
    BoardArt::EnsureSprites();
    EffectArt::EnsureSprites();
    for (auto _ : state) {
        atlas.Invalidate();
        benchmark::DoNotOptimize(atlas.Pixels().data());
    }
    state.counters["sprites"] = atlas.SpriteCount();
    state.counters["height_px"] = atlas.Height();
}
BENCHMARK(BM_AtlasBuild)->Unit(benchmark::kMillisecond);

// A later start of the game: the same program and sprites, the atlas loaded from the cache in
// the data folder.
void BM_AtlasFromCache(benchmark::State& state) {
    SpriteAtlas& atlas = SpriteAtlas::Instance();
    BoardArt::EnsureSprites();
    EffectArt::EnsureSprites();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("keymaze_bench_atlas_" + std::to_string(::getpid()));
    atlas.UseCacheFolder(folder);
    atlas.Invalidate();
    benchmark::DoNotOptimize(atlas.Pixels().data()); // drawn once and stored
    for (auto _ : state) {
        atlas.Invalidate();
        benchmark::DoNotOptimize(atlas.Pixels().data());
    }
    atlas.UseCacheFolder({});
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AtlasFromCache)->Unit(benchmark::kMillisecond);

} // namespace
