// Where random bombs shoot: the priority list on small boards where it decides, the shared
// list of cells already picked, the key's column, and shots that find nothing.
#include "board/back_tile.h"
#include "board/board_test_support.h"
#include "engine/core/application.h"
#include "tiles/tile_block_cake.h"
#include "tiles/tile_bomb_random.h"
#include "tiles/tile_color_cube.h"
#include "tiles/tile_handle.h"
#include "tiles/tile_traffic_light.h"

#include <gtest/gtest.h>

#include <set>

namespace km {
namespace {

using test::HeadlessRoom;
using test::LayerString;
using test::LayoutCodes;
using Cell = std::pair<int, int>;

// A world from a picture (top row first, the last row is row 0). Lower case: no back tile,
// upper case: on a back tile. n/N gem, c/C coin, i ice bomb, m movable block, k key, l lock,
// f frozen, e mine, b block, w web, q locked colour bomb, s small bomb, d colour destroyer,
// z busy gem, 0 cake of level 0, 1 cake of level 1, g traffic light, o traffic light that is
// on, v colour cube, u colour cube with every face cleared, '_' empty with a back tile,
// '.' nothing.
struct PriorityBoard {
    GameWorld world;

    explicit PriorityBoard(const std::vector<std::string>& rowsTopDown) {
        Application::ResetForTests();
        GameParams::Instance().ResetGameParamsForNewLevel();
        const int rows = static_cast<int>(rowsTopDown.size());
        for (int r = 0; r < rows; ++r) {
            const int y = rows - 1 - r;
            const std::string& line = rowsTopDown[static_cast<std::size_t>(r)];
            for (int x = 0; x < static_cast<int>(line.size()); ++x) {
                const char raw = line[static_cast<std::size_t>(x)];
                if (raw == '.') {
                    continue;
                }
                const bool back = raw == '_' || (raw >= 'A' && raw <= 'Z');
                if (back) {
                    GameObject* b = GameObject::Create("back");
                    b->AddComponent<BackTile>()->SetLevel(1);
                    world.AddObject(b, x, y, static_cast<int>(WORLD_OBJECT::BACKTILE));
                }
                if (raw == '_') {
                    continue;
                }
                Put(x, y, static_cast<char>(std::tolower(static_cast<unsigned char>(raw))));
            }
        }
    }
    ~PriorityBoard() { Application::ResetForTests(); }

    void Put(int x, int y, char ch) {
        TILE_TYPE type = TILE_TYPE::NORMAL;
        int level = 0;
        switch (ch) {
        case 'c':
            type = TILE_TYPE::COIN;
            break;
        case 'i':
            type = TILE_TYPE::ICEBOMB;
            break;
        case 'm':
            type = TILE_TYPE::BLOCKMOVABLE;
            break;
        case 'k':
            type = TILE_TYPE::KEY;
            break;
        case 'l':
            type = TILE_TYPE::LOCK;
            break;
        case 'f':
            type = TILE_TYPE::FROZEN;
            break;
        case 'e':
            type = TILE_TYPE::MINE;
            break;
        case 'b':
            type = TILE_TYPE::BLOCK;
            break;
        case 'w':
            type = TILE_TYPE::BLOCKWEB;
            break;
        case 'q':
            type = TILE_TYPE::BOMBCOLORLOCKED;
            break;
        case 's':
            type = TILE_TYPE::BOMBSMALL;
            break;
        case 'd':
            type = TILE_TYPE::COLORDESTROYER;
            break;
        case 'g':
        case 'o':
            type = TILE_TYPE::TRAFFICLIGHT;
            break;
        case 'u':
        case 'v':
            type = TILE_TYPE::COLORCUBE;
            break;
        case '0':
        case '1':
            type = TILE_TYPE::BLOCKCAKE;
            level = ch - '0';
            break;
        default:
            break;
        }
        GameObject* o = GameObject::Create("tile");
        Tile* t = nullptr;
        TileColorCube* cube = nullptr;
        if (type == TILE_TYPE::BLOCKCAKE) {
            auto* cake = o->AddComponent<TileBlockCake>();
            cake->level = level;
            t = cake;
        } else if (type == TILE_TYPE::TRAFFICLIGHT) {
            auto* light = o->AddComponent<TileTrafficLight>();
            light->SetLightOn(ch == 'o');
            t = light;
        } else if (type == TILE_TYPE::COLORCUBE) {
            cube = o->AddComponent<TileColorCube>();
            t = cube;
        } else {
            t = o->AddComponent<TileNormal>();
        }
        t->baseType = t->currentType = type;
        t->baseSubType = t->currentSubType = 2;
        t->moving = ch == 'z';
        if (cube) {
            cube->SetState(ch == 'u' ? TileColorCube::kAllCleared : 0, 0);
        }
        world.AddObject(o, x, y, GameWorld::kTileTag);
    }
};

struct TargetCase {
    const char* name;
    std::vector<std::string> board;
    std::set<Cell> allowed; // empty: no target at all
};

class RandomBombTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(RandomBombTarget, PriorityDecides) {
    const TargetCase& c = GetParam();
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        PriorityBoard b(c.board);
        Random::InitState(seed);
        const Vector2 got = b.world.BombRandomTargetBaseOnPriority(nullptr);
        const Cell cell{static_cast<int>(got.x), static_cast<int>(got.y)};
        if (c.allowed.empty()) {
            EXPECT_EQ(cell, Cell(-1, -1));
        } else {
            EXPECT_TRUE(c.allowed.count(cell)) << cell.first << "," << cell.second;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Priorities, RandomBombTarget,
    ::testing::Values(TargetCase{"ice_bomb_first", {"nnmnn", "nNinC"}, {{2, 0}}},
                      TargetCase{"movable_block_before_obstacles", {"lqfem"}, {{4, 0}}},
                      TargetCase{"obstacles_before_mines", {"eelee"}, {{2, 0}}},
                      TargetCase{"locked_colour_bomb_is_an_obstacle", {"nnqnn"}, {{2, 0}}},
                      TargetCase{"mine_before_blocks", {"bwebw"}, {{2, 0}}},
                      TargetCase{"back_tiles_before_coins", {"cc_cc"}, {{2, 0}}},
                      TargetCase{"any_tile_on_a_back_tile_before_coins", {"cSccD"}, {{1, 0}, {4, 0}}},
                      TargetCase{"coins_before_gems", {"nnsncd"}, {{4, 0}}},
                      TargetCase{"gems_bombs_and_colour_destroyers_last", {"nsd"}, {{0, 0}, {1, 0}, {2, 0}}},
                      TargetCase{"below_the_key", {"nnk", "ee.", "eeN"}, {{2, 0}}},
                      TargetCase{"below_the_key_past_destroyers", {"ek", "ed", "en"}, {{1, 0}}},
                      TargetCase{"key_above_a_block_is_no_target", {"k", "b"}, {{0, 0}}},
                      TargetCase{"key_in_row_zero_is_no_target", {"k"}, {}},
                      TargetCase{"cake_of_level_zero_never", {"0n"}, {{1, 0}}},
                      TargetCase{"cake_with_levels_is_an_obstacle", {"1e"}, {{0, 0}}},
                      TargetCase{"traffic_light_that_is_off", {"ogee"}, {{1, 0}}},
                      TargetCase{"colour_cube_with_faces_left", {"uvee"}, {{1, 0}}},
                      TargetCase{"lit_light_and_cleared_cube_never", {"ou"}, {}},
                      TargetCase{"busy_tiles_and_bare_cells_never", {"zZ.z"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RandomBombTargetList, PicksSpreadOverTheSharedList) {
    // Two ice bombs: two searches with one list take one each, then the gems.
    PriorityBoard b({"nnnnn", "ninin"});
    std::vector<Vector2> list;
    std::set<Cell> picked;
    for (int i = 0; i < 2; ++i) {
        const Vector2 got = b.world.BombRandomTargetBaseOnPriority(&list);
        picked.insert({static_cast<int>(got.x), static_cast<int>(got.y)});
    }
    EXPECT_EQ(picked, (std::set<Cell>{{1, 0}, {3, 0}}));
    const Vector2 third = b.world.BombRandomTargetBaseOnPriority(&list);
    EXPECT_EQ(b.world.TileAt(static_cast<int>(third.x), static_cast<int>(third.y))->currentType,
              TILE_TYPE::NORMAL);
    EXPECT_EQ(list.size(), 3u);
    // The gem below a key is picked once, and the key's own cell goes on the list with it.
    PriorityBoard k({"k", "n", "n"});
    std::vector<Vector2> keyList;
    const Vector2 first = k.world.BombRandomTargetBaseOnPriority(&keyList);
    EXPECT_EQ(Cell(static_cast<int>(first.x), static_cast<int>(first.y)), Cell(0, 1));
    EXPECT_EQ(keyList.size(), 2u);
    const Vector2 second = k.world.BombRandomTargetBaseOnPriority(&keyList);
    EXPECT_EQ(Cell(static_cast<int>(second.x), static_cast<int>(second.y)), Cell(0, 0));
    EXPECT_EQ(k.world.BombRandomTargetBaseOnPriority(&keyList).x, -1.0f);
}

// A random bomb in a room: its shot strikes the locked gem (an obstacle beats the plain gems)
// 1.2 s after a flight of 0.3 s plus 0.07 s per cell; the bomb leaves after 2.5 s.
TEST(RandomBombInRoom, ShootsItsTargetInTime) {
    HeadlessRoom room({LayerString(std::vector<std::string>(5, "bbbbb"), LayoutCodes())}, 4);
    ASSERT_EQ(room.RunToPlay(), GameLayer::fsmWaitForTouch);
    GameLayer& layer = *room.layer;
    auto put = [&](int x, int y, TILE_TYPE type, int sub) {
        if (Tile* old = layer.gameWorld->TileAt(x, y)) {
            layer.RemoveTile(old);
        }
        return TileOf(layer.AddTile(x, y, type, sub));
    };
    Tile* bomb = put(0, 0, TILE_TYPE::BOMBRANDOM, 3);
    Tile* target = put(4, 3, TILE_TYPE::NORMAL, 2);
    target->AddComponent(TILE_ADDON_COMPONENT::LOCK, 1, 0);
    ASSERT_EQ(target->currentType, TILE_TYPE::LOCK);
    const TileHandle bombLife(bomb);
    TileBombRandom::ignoreList.clear();
    bomb->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYBOMB, 0.0f);
    const float hit =
        TileBombRandom::movementMinimumTime + 5.0f * TileBombRandom::movementTimePerPosition + 1.2f;
    auto run = [](float seconds) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.01f) {
            Application::RunFrame(0.01f);
        }
    };
    run(hit - 0.02f);
    EXPECT_EQ(target->GetAddonComponentLevel(TILE_ADDON_COMPONENT::LOCK), 1);
    run(0.04f);
    EXPECT_EQ(target->GetAddonComponentLevel(TILE_ADDON_COMPONENT::LOCK), 0);
    EXPECT_EQ(layer.gameWorld->TileAt(4, 3), target);
    run(2.5f - hit - 0.04f);
    EXPECT_NE(layer.gameWorld->IndexOfTile(bomb).x, -1.0f);
    run(0.05f);
    EXPECT_EQ(layer.gameWorld->IndexOfTile(bomb).x, -1.0f);
}

} // namespace
} // namespace km
