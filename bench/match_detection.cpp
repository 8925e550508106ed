// Match detection on a full 9 x 12 board: the fill's repeated scan of a board without matches,
// the quick yes/no test, and a board full of matches.
#include "board/game_layer.h"
#include "board/game_params.h"
#include "board/game_world.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "tiles/tile_normal.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace km {
namespace {

// Colours of a full board: (x + 2y) mod 6 leaves no three in a line and no square.
int NoMatchColour(int x, int y) {
    return (x + 2 * y) % 6 + 1;
}

// Two colours in stripes of two rows: every row is a line of nine.
int StripeColour(int, int y) {
    return (y / 2) % 2 + 1;
}

struct FullBoard {
    GameWorld world;
    explicit FullBoard(int (*colour)(int, int)) {
        Application::ResetForTests();
        GameParams::Instance().ResetGameParamsForNewLevel();
        for (int x = 0; x < GameConstants::kMaxCols; ++x) {
            for (int y = 0; y < GameConstants::kMaxRows; ++y) {
                GameObject* o = GameObject::Create("t");
                auto* t = o->AddComponent<TileNormal>();
                t->baseType = t->currentType = TILE_TYPE::NORMAL;
                t->baseSubType = t->currentSubType = colour(x, y);
                t->moving = false;
                world.AddObject(o, x, y, GameWorld::kTileTag);
            }
        }
    }
    ~FullBoard() { Application::ResetForTests(); }
};

void BM_DetectMatchesNoMatch(benchmark::State& state) {
    FullBoard board(NoMatchColour);
    for (auto _ : state) {
        benchmark::DoNotOptimize(board.world.DetectMatches().size());
    }
}
BENCHMARK(BM_DetectMatchesNoMatch);

void BM_HasAnyMatchNoMatch(benchmark::State& state) {
    FullBoard board(NoMatchColour);
    for (auto _ : state) {
        benchmark::DoNotOptimize(board.world.HasAnyMatch());
    }
}
BENCHMARK(BM_HasAnyMatchNoMatch);

void BM_DetectMatchesStripes(benchmark::State& state) {
    FullBoard board(StripeColour);
    for (auto _ : state) {
        benchmark::DoNotOptimize(board.world.DetectMatches().size());
    }
}
BENCHMARK(BM_DetectMatchesStripes);

void BM_HasChainAtEveryCell(benchmark::State& state) {
    FullBoard board(NoMatchColour);
    for (auto _ : state) {
        int total = 0;
        for (int x = 0; x < GameConstants::kMaxCols; ++x) {
            for (int y = 0; y < GameConstants::kMaxRows; ++y) {
                total += board.world.HasChainAt(x, y, NoMatchColour(x, y));
            }
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_HasChainAtEveryCell);

} // namespace
} // namespace km
