// The board grid's position look-up runs many times per
// move; this keeps an eye on its cost on a full board.
#include "foundation/tq_world.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

using km::GameObject;
using km::TQWorld;

constexpr int kTileLayer = 2;

struct FullBoard {
    FullBoard() {
        for (int x = 0; x < TQWorld::kWorldCols; ++x) {
            for (int y = 0; y < TQWorld::kWorldRows; ++y) {
                world.AddObject(Object(x, y), x, y, kTileLayer);
            }
        }
    }
    // The grid only compares pointers: stand-ins at distinct addresses do.
    GameObject* Object(int x, int y) {
        return reinterpret_cast<GameObject*>(&storage[x * TQWorld::kWorldRows + y]);
    }
    TQWorld world;
    std::array<long double, TQWorld::kWorldCols * TQWorld::kWorldRows + 1> storage{};
};

void BM_IndexOfObjectLastCell(benchmark::State& state) {
    FullBoard board;
    GameObject* last = board.Object(TQWorld::kWorldCols - 1, TQWorld::kWorldRows - 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(board.world.IndexOfObject(last));
    }
}
BENCHMARK(BM_IndexOfObjectLastCell);

void BM_IndexOfObjectAbsent(benchmark::State& state) {
    FullBoard board;
    GameObject* absent = reinterpret_cast<GameObject*>(&board.storage.back());
    for (auto _ : state) {
        benchmark::DoNotOptimize(board.world.IndexOfObject(absent));
    }
}
BENCHMARK(BM_IndexOfObjectAbsent);

// One column falls by a row and back: the drop pass's typical move.
void BM_MoveObjectColumn(benchmark::State& state) {
    FullBoard board;
    for (int y = 0; y < TQWorld::kWorldRows; ++y) {
        board.world.RemoveAllObjects(4, y, kTileLayer);
    }
    for (int y = 1; y < TQWorld::kWorldRows; ++y) {
        board.world.AddObject(board.Object(4, y), 4, y, kTileLayer);
    }
    for (auto _ : state) {
        for (int y = 1; y < TQWorld::kWorldRows; ++y) {
            board.world.MoveObject(board.Object(4, y), 4, y - 1, kTileLayer);
        }
        for (int y = TQWorld::kWorldRows - 1; y >= 1; --y) {
            board.world.MoveObject(board.Object(4, y), 4, y, kTileLayer);
        }
    }
}
BENCHMARK(BM_MoveObjectColumn);

} // namespace
