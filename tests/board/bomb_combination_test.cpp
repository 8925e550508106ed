// Two bombs swapped together, on a small headless room: for every pair, the cells its effect
// destroys (read when the combination has played out and before anything drops in), that no
// bomb it planted is left, and that the swap is kept without a match.
#include "board/board_test_support.h"
#include "board/bomb_combine_manager.h"
#include "engine/core/application.h"
#include "tiles/tile.h"
#include "tiles/tile_handle.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace km {
namespace {

using test::HeadlessRoom;
using test::LayerString;
using test::LayoutCodes;
using Cell = std::pair<int, int>;
using Cells = std::set<Cell>;

constexpr int kSize = 7;
constexpr int kBombColour = 5;
constexpr int kRight = 0, kUp = 2;

// A 7 x 7 room on strength-2 back tiles, painted by the test with gems that form no match.
class ComboRoom : public HeadlessRoom {
public:
    explicit ComboRoom(std::uint64_t seed)
        : HeadlessRoom({LayerString(std::vector<std::string>(kSize, std::string(kSize, 'b')), LayoutCodes())},
                       seed) {
        ready = RunToPlay() == GameLayer::fsmWaitForTouch;
        RunUntil({"never"}, 2);
        for (int x = 0; x < kSize; ++x) {
            for (int y = 0; y < kSize; ++y) {
                Put(x, y, TILE_TYPE::NORMAL, 1 + (x + 2 * y) % 4);
            }
        }
        layer->swapInput.checkedNoMove = false;
    }
    void Put(int x, int y, TILE_TYPE type, int subType) {
        if (Tile* old = layer->gameWorld->TileAt(x, y)) {
            layer->RemoveTile(old);
        }
        layer->AddTile(x, y, type, subType);
    }
    // Plays the swap and runs until the combination is over (the refill starts); returns the
    // cells whose tile did not survive. Bombs planted on the way are collected in `planted`.
    Cells Play(int x, int y, int direction, std::map<Cell, TILE_TYPE>* planted = nullptr) {
        std::map<Cell, TileHandle> before;
        for (int cx = 0; cx < kSize; ++cx) {
            for (int cy = 0; cy < kSize; ++cy) {
                before[{cx, cy}] = TileHandle(layer->gameWorld->TileAt(cx, cy));
            }
        }
        movesBefore = layer->player.levelMovedStep;
        layer->swapRules.lastSwapResult = SWAP_RESULT::NONE;
        layer->RequestSwap(x, y, direction);
        for (int i = 0; i < 2000 && layer->fsm.GetCurrentStateName() != GameLayer::fsmDropTiles; ++i) {
            Application::RunFrame(kStep);
            if (planted && BombCombineManager::Instance()) {
                for (const auto& p : BombCombineManager::Instance()->pendingToDestroy) {
                    if (const Tile* t = p.tile.Get()) {
                        (*planted)[{static_cast<int>(p.cell.x), static_cast<int>(p.cell.y)}] = t->baseType;
                    }
                }
            }
        }
        Cells destroyed;
        for (const auto& [cell, handle] : before) {
            // A tile struck by a blast leaves the grid at once and the pool a little later.
            const Tile* t = handle.Get();
            if (!t || layer->gameWorld->IndexOfTile(t).x < 0.0f) {
                destroyed.insert(cell);
            }
        }
        return destroyed;
    }
    // Runs until the board waits for a swap again, still.
    bool Settle() {
        for (int i = 0; i < 2000; ++i) {
            Application::RunFrame(kStep);
            if (layer->fsm.GetCurrentStateName() == GameLayer::fsmWaitForTouch && layer->swapInput.checkedNoMove &&
                layer->IsBoardStable()) {
                return true;
            }
        }
        return false;
    }
    int movesBefore = 0;
    bool ready = false;
};

Cells Row(int y) {
    Cells c;
    for (int x = 0; x < kSize; ++x) {
        c.insert({x, y});
    }
    return c;
}

Cells Column(int x) {
    Cells c;
    for (int y = 0; y < kSize; ++y) {
        c.insert({x, y});
    }
    return c;
}

Cells Square(int cx, int cy, int r) {
    Cells c;
    for (int i = -r; i <= r; ++i) {
        for (int k = -r; k <= r; ++k) {
            const bool corner = r == 2 && std::abs(i) == 2 && std::abs(k) == 2;
            if (!corner && cx + i >= 0 && cx + i < kSize && cy + k >= 0 && cy + k < kSize) {
                c.insert({cx + i, cy + k});
            }
        }
    }
    return c;
}

Cells Union(std::initializer_list<Cells> parts) {
    Cells all;
    for (const Cells& p : parts) {
        all.insert(p.begin(), p.end());
    }
    return all;
}

// The cells a planted bomb clears when it fires on a board of plain gems.
Cells Blast(Cell at, TILE_TYPE type) {
    switch (type) {
    case TILE_TYPE::BOMBHORIZONTAL:
        return Row(at.second);
    case TILE_TYPE::BOMBVERTICAL:
        return Column(at.first);
    case TILE_TYPE::BOMBSMALL:
        return Square(at.first, at.second, 1);
    default:
        return {at};
    }
}

// Colour-5 gems for the colour pairs, far enough apart that their blasts never meet a bomb.
const std::vector<Cell> kColourGems = {{0, 6}, {6, 6}, {0, 0}};

struct ComboCase {
    const char* name;
    TILE_TYPE a; // on (2, 3), the dragged tile
    TILE_TYPE b; // its neighbour in the swap's direction
    int direction;
    BOMB_COMBINATION pair;
    // The cells destroyed, from the room after the swap, the bombs planted and the seed.
    std::function<void(const Cells&, const std::map<Cell, TILE_TYPE>&)> check;
};

class BombCombination : public ::testing::TestWithParam<ComboCase> {};

TEST_P(BombCombination, DestroysTheCellsOfItsPairAndLeavesNoPlantedBomb) {
    const ComboCase& c = GetParam();
    for (std::uint64_t seed : {3u, 11u}) {
        SCOPED_TRACE(seed);
        ComboRoom room(seed);
        ASSERT_TRUE(room.ready);
        const int bx = c.direction == kRight ? 3 : 2;
        const int by = c.direction == kRight ? 3 : 4;
        room.Put(2, 3, c.a, c.a == TILE_TYPE::BOMBCOLOR ? -1 : kBombColour);
        room.Put(bx, by, c.b, c.b == TILE_TYPE::BOMBCOLOR ? -1 : kBombColour);
        for (const Cell& g : kColourGems) {
            room.Put(g.first, g.second, TILE_TYPE::NORMAL, kBombColour);
        }
        room.RunUntil({"never"}, 2);
        std::map<Cell, TILE_TYPE> planted;
        const Cells destroyed = room.Play(2, 3, c.direction, &planted);
        EXPECT_EQ(room.layer->swapRules.lastSwapResult, SWAP_RESULT::KEPT);
        EXPECT_EQ(room.layer->player.levelMovedStep, room.movesBefore + 1);
        ASSERT_NE(BombCombineManager::Instance(), nullptr);
        EXPECT_EQ(BombCombineManager::Instance()->currentBombCombination, c.pair);
        // Both combined bombs are always gone.
        EXPECT_TRUE(destroyed.count({2, 3}) && destroyed.count({bx, by}));
        c.check(destroyed, planted);
        EXPECT_TRUE(BombCombineManager::Instance()->pendingToDestroy.empty());
        ASSERT_TRUE(room.Settle());
    }
}

// The two swapped cells, as the destroyed set holds them.
Cells Pair(int direction) {
    return direction == kRight ? Cells{{2, 3}, {3, 3}} : Cells{{2, 3}, {2, 4}};
}

Cells Diagonals(int cx, int cy) {
    Cells c;
    for (int i = 1; i < kSize; ++i) {
        for (int dx : {-1, 1}) {
            for (int dy : {-1, 1}) {
                const int x = cx + i * dx, y = cy + i * dy;
                if (x >= 0 && x < kSize && y >= 0 && y < kSize) {
                    c.insert({x, y});
                }
            }
        }
    }
    return c;
}

Cells PlantedBlasts(const std::map<Cell, TILE_TYPE>& planted) {
    Cells all;
    for (const auto& [cell, type] : planted) {
        const Cells b = Blast(cell, type);
        all.insert(b.begin(), b.end());
    }
    return all;
}

std::vector<TILE_TYPE> PlantedTypes(const std::map<Cell, TILE_TYPE>& planted) {
    std::vector<TILE_TYPE> types;
    for (const auto& [cell, type] : planted) {
        types.push_back(type);
    }
    return types;
}

using T = TILE_TYPE;
using B = BOMB_COMBINATION;

INSTANTIATE_TEST_SUITE_P(
    Pairs, BombCombination,
    ::testing::Values(
        // The X through the target cell; the bombs' own row and column stay.
        ComboCase{"row_and_column_bombs", T::BOMBHORIZONTAL, T::BOMBVERTICAL, kRight, B::LINE_LINE,
                  [](const Cells& d, const auto&) {
                      EXPECT_EQ(d, Union({Diagonals(3, 3), Pair(kRight)}));
                  }},
        ComboCase{"two_column_bombs_upwards", T::BOMBVERTICAL, T::BOMBVERTICAL, kUp, B::LINE_LINE,
                  [](const Cells& d, const auto&) {
                      EXPECT_EQ(d, Union({Diagonals(2, 4), Pair(kUp)}));
                  }},
        // Three rows for a swap along a row, three columns for a swap along a column.
        ComboCase{"line_and_small_along_a_row", T::BOMBHORIZONTAL, T::BOMBSMALL, kRight, B::LINE_SMALL,
                  [](const Cells& d, const auto&) {
                      EXPECT_EQ(d, Union({Row(2), Row(3), Row(4)}));
                  }},
        ComboCase{"small_and_line_along_a_column", T::BOMBSMALL, T::BOMBVERTICAL, kUp, B::LINE_SMALL,
                  [](const Cells& d, const auto&) {
                      EXPECT_EQ(d, Union({Column(1), Column(2), Column(3)}));
                  }},
        // Two large blasts, each 5 x 5 without corners, around the cells the bombs landed on.
        ComboCase{"two_small_bombs", T::BOMBSMALL, T::BOMBSMALL, kRight, B::SMALL_SMALL,
                  [](const Cells& d, const auto&) {
                      EXPECT_EQ(d, Union({Square(2, 3, 2), Square(3, 3, 2)}));
                  }},
        // Every gem of the colour becomes a bomb of the pair's kind, which then fires.
        ComboCase{"small_and_colour", T::BOMBSMALL, T::BOMBCOLOR, kRight, B::SMALL_COLOR,
                  [](const Cells& d, const auto& planted) {
                      EXPECT_EQ(planted.size(), kColourGems.size());
                      for (const auto& [cell, type] : planted) {
                          EXPECT_EQ(type, T::BOMBSMALL);
                      }
                      EXPECT_EQ(d, Union({Pair(kRight), PlantedBlasts(planted)}));
                  }},
        ComboCase{"colour_and_line", T::BOMBCOLOR, T::BOMBHORIZONTAL, kRight, B::LINE_COLOR,
                  [](const Cells& d, const auto& planted) {
                      ASSERT_EQ(planted.size(), kColourGems.size());
                      int rows = 0;
                      for (const auto& [cell, type] : planted) {
                          rows += type == T::BOMBHORIZONTAL ? 1 : 0;
                      }
                      // Row and column bombs alternate.
                      EXPECT_TRUE(rows == 1 || rows == 2);
                      EXPECT_EQ(d, Union({Pair(kRight), PlantedBlasts(planted)}));
                  }},
        ComboCase{"random_and_colour", T::BOMBRANDOM, T::BOMBCOLOR, kUp, B::RANDOM_COLOR,
                  [](const Cells& d, const auto& planted) {
                      EXPECT_EQ(planted.size(), kColourGems.size());
                      // Each planted random bomb shoots one more cell, no two the same; a shot
                      // may land on one of the two emptied cells of the pair.
                      EXPECT_GE(d.size(), 2 + 2 * kColourGems.size() - 2);
                      EXPECT_LE(d.size(), 2 + 2 * kColourGems.size());
                      for (const auto& [cell, type] : planted) {
                          EXPECT_EQ(type, T::BOMBRANDOM);
                          EXPECT_TRUE(d.count(cell));
                      }
                  }},
        // Three seeker shots plant column, row, column bombs (or small bombs) and fire them.
        ComboCase{"random_and_line", T::BOMBRANDOM, T::BOMBVERTICAL, kRight, B::LINE_RANDOM,
                  [](const Cells& d, const auto& planted) {
                      ASSERT_EQ(planted.size(), 3u);
                      int rows = 0;
                      for (const T t : PlantedTypes(planted)) {
                          rows += t == T::BOMBHORIZONTAL ? 1 : 0;
                      }
                      EXPECT_EQ(rows, 1);
                      EXPECT_EQ(d, Union({Pair(kRight), PlantedBlasts(planted)}));
                  }},
        ComboCase{"small_and_random", T::BOMBSMALL, T::BOMBRANDOM, kUp, B::SMALL_RANDOM,
                  [](const Cells& d, const auto& planted) {
                      ASSERT_EQ(planted.size(), 3u);
                      for (const T t : PlantedTypes(planted)) {
                          EXPECT_EQ(t, T::BOMBSMALL);
                      }
                      EXPECT_EQ(d, Union({Pair(kUp), PlantedBlasts(planted)}));
                  }},
        // Five shots at five different cells.
        ComboCase{"two_random_bombs", T::BOMBRANDOM, T::BOMBRANDOM, kRight, B::RANDOM_RANDOM,
                  [](const Cells& d, const auto& planted) {
                      EXPECT_TRUE(planted.empty());
                      // A shot may land on one of the two emptied cells of the pair.
                      EXPECT_GE(d.size(), 5u);
                      EXPECT_LE(d.size(), 2u + 5u);
                  }},
        // The whole board.
        ComboCase{"two_colour_bombs", T::BOMBCOLOR, T::BOMBCOLOR, kUp, B::COLOR_COLOR,
                  [](const Cells& d, const auto&) {
                      EXPECT_EQ(d.size(), static_cast<std::size_t>(kSize * kSize));
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BombCombineManager, TableIsSymmetricAndOnlyForBombs) {
    const TILE_TYPE bombs[] = {T::BOMBHORIZONTAL, T::BOMBVERTICAL, T::BOMBSMALL, T::BOMBRANDOM, T::BOMBCOLOR};
    for (T a : bombs) {
        for (T b : bombs) {
            EXPECT_EQ(BombCombineManager::CheckBombCombination(a, b),
                      BombCombineManager::CheckBombCombination(b, a));
            EXPECT_NE(BombCombineManager::CheckBombCombination(a, b), B::UNDEFINED);
        }
        EXPECT_EQ(BombCombineManager::CheckBombCombination(a, T::NORMAL), B::UNDEFINED);
        EXPECT_EQ(BombCombineManager::CheckBombCombination(T::BOMBCOLORLOCKED, a), B::UNDEFINED);
    }
    EXPECT_EQ(BombCombineManager::CheckBombCombination(T::BOMBHORIZONTAL, T::BOMBVERTICAL), B::LINE_LINE);
    EXPECT_EQ(BombCombineManager::CheckBombCombination(T::BOMBCOLOR, T::BOMBRANDOM), B::RANDOM_COLOR);
}

// A small bomb with a colour bomb: the bombs leave at 1.6 s, the gems turn into bombs between
// 1.9 and 2.9 s, and the new bombs fire from 3.6 s on, 0.2 s apart, newest first.
TEST(BombCombineManager, ColourPairKeepsItsTimeline) {
    ComboRoom room(5);
    ASSERT_TRUE(room.ready);
    room.Put(2, 3, TILE_TYPE::BOMBSMALL, kBombColour);
    room.Put(3, 3, TILE_TYPE::BOMBCOLOR, -1);
    for (const Cell& g : kColourGems) {
        room.Put(g.first, g.second, TILE_TYPE::NORMAL, kBombColour);
    }
    room.RunUntil({"never"}, 2);
    room.layer->RequestSwap(2, 3, kRight);
    // The swap takes its 0.1 s; time is counted from its end.
    for (int i = 0; i < 10 && room.layer->swapRules.lastSwapResult == SWAP_RESULT::PENDING; ++i) {
        Application::RunFrame(HeadlessRoom::kStep);
    }
    ASSERT_EQ(room.layer->swapRules.lastSwapResult, SWAP_RESULT::KEPT);
    auto run = [&](float seconds) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += HeadlessRoom::kStep) {
            Application::RunFrame(HeadlessRoom::kStep);
        }
    };
    GameWorld& world = *room.layer->gameWorld;
    run(1.5f);
    EXPECT_NE(world.TileAt(2, 3), nullptr);
    for (const Cell& g : kColourGems) {
        EXPECT_EQ(world.TileAt(g.first, g.second)->baseType, TILE_TYPE::NORMAL);
        EXPECT_TRUE(world.TileAt(g.first, g.second)->moving);
    }
    run(0.2f);
    EXPECT_EQ(world.TileAt(2, 3), nullptr);
    EXPECT_EQ(world.TileAt(3, 3), nullptr);
    run(1.3f); // 3.0 s
    for (const Cell& g : kColourGems) {
        const Tile* t = world.TileAt(g.first, g.second);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->baseType, TILE_TYPE::BOMBSMALL);
        EXPECT_EQ(t->baseSubType, kBombColour);
    }
    EXPECT_EQ(BombCombineManager::Instance()->pendingToDestroy.size(), kColourGems.size());
    run(0.5f); // 3.5 s: not fired yet, the neighbours still stand
    EXPECT_NE(world.TileAt(1, 0), nullptr);
    EXPECT_EQ(BombCombineManager::Instance()->pendingToDestroy.size(), kColourGems.size());
    run(1.0f);
    EXPECT_TRUE(BombCombineManager::Instance()->pendingToDestroy.empty());
}

// A planted bomb that is gone by the time the bombs fire is dropped, and the tile that rests
// on its cell by then is not set off.
TEST(BombCombineManager, TriggerFiresOnlyThePlantedBombs) {
    ComboRoom room(5);
    ASSERT_TRUE(room.ready);
    room.RunUntil({"never"}, 2);
    auto* manager = room.layer->gameObject()->AddComponent<BombCombineManager>();
    room.Put(1, 1, TILE_TYPE::BOMBHORIZONTAL, 2);
    Tile* planted = room.layer->gameWorld->TileAt(1, 1);
    manager->pendingToDestroy.push_back({Vector2{1.0f, 1.0f}, TileHandle(planted)});
    // The planted bomb leaves; a bomb of the same kind (the pooled object reused) takes its cell.
    room.layer->RemoveTile(planted);
    room.Put(1, 1, TILE_TYPE::BOMBHORIZONTAL, 3);
    Tile* stranger = room.layer->gameWorld->TileAt(1, 1);
    ASSERT_NE(stranger, nullptr);
    manager->TriggerExplosion();
    EXPECT_TRUE(manager->pendingToDestroy.empty());
    EXPECT_FALSE(stranger->moving);
    Application::RunFrame(HeadlessRoom::kStep);
    EXPECT_EQ(room.layer->gameWorld->TileAt(1, 1), stranger);
    EXPECT_FALSE(stranger->moving);
}

TEST(BombCombineManager, BombWithAPlainTileIsNoCombination) {
    ComboRoom room(5);
    ASSERT_TRUE(room.ready);
    room.Put(2, 3, TILE_TYPE::BOMBHORIZONTAL, kBombColour);
    room.RunUntil({"never"}, 2);
    room.movesBefore = room.layer->player.levelMovedStep;
    room.layer->RequestSwap(2, 3, kRight);
    room.RunUntil({"never"}, 10);
    EXPECT_EQ(room.layer->swapRules.lastSwapResult, SWAP_RESULT::UNDONE);
    EXPECT_EQ(room.layer->player.levelMovedStep, room.movesBefore);
}

} // namespace
} // namespace km
