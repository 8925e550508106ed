// What a hit, a blast, a match beside it and the computer's turn do to each obstacle, special
// tile and add-on, on small boards held out of play (so only the tile's own rules act).
#include "board/back_tile.h"
#include "board/breaking_wall.h"
#include "board/obstacle_board.h"
#include "tiles/tile_block_cake.h"
#include "tiles/tile_block_movable.h"
#include "tiles/tile_bomb_ice.h"
#include "tiles/tile_color_cube.h"
#include "tiles/tile_color_destroyer.h"
#include "tiles/tile_lady_bug.h"
#include "tiles/tile_mine.h"
#include "tiles/tile_super_rune.h"
#include "tiles/tile_traffic_light.h"

#include <functional>
#include <utility>

namespace km {
namespace {

using test::Kind;
using test::ObstacleBoard;

// Drives obstacles, special tiles and add-ons through hits on boards drawn as text, then reads
// back their levels, types and cells. The usual path is to draw a picture, build the board, hold
// it, apply a match, a blast or a direct call, and let Run pass enough time for the effect to
// land. Tile pointers are taken before the hit, so comparing them with At afterwards tells a
// surviving tile from one that left or was replaced. Where a run is split in two, the checks
// between the parts fix when something happens as well as whether it does.
const std::vector<std::string> kPlain = {
    "565656565", "343434343", "121212121", "565656565", "343434343", "121212121",
};

std::vector<std::string> With(std::vector<std::string> picture, int x, int y, char ch) {
    // Pictures list the top row first while y counts from the bottom, so the row index is flipped:
    // with six rows, y = 2 is picture[3] and y = 0 is picture[5]. Neither coordinate is checked,
    // so both must lie inside the picture. The picture is taken by value, which leaves kPlain
    // untouched and lets calls be nested to place several tiles.
    picture[picture.size() - 1 - static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = ch;
    return picture;
}

int Level(const Tile* t, TILE_ADDON_COMPONENT c) {
    // A missing tile gives -1, so it can't be mistaken for a tile whose add-on has been worn down
    // to 0.
    return t ? t->GetAddonComponentLevel(c) : -1;
}

TEST(AddOns, LevelsAreTakenOneHitAtATimeInTheirOrder) {
    ObstacleBoard board(kPlain);
    board.Hold();
    Tile* locked = board.At(1, 1);
    locked->AddComponent(TILE_ADDON_COMPONENT::LOCK, 2, 0);
    EXPECT_EQ(locked->currentType, TILE_TYPE::LOCK);
    EXPECT_FALSE(locked->movable);
    // The lock has two levels, so this match only takes it to 1. The second match frees the gem
    // without destroying it, and its own colour 4, the digit drawn at (1, 1), shows again.
    board.Match(1, 1);
    board.Run(0.6f);
    EXPECT_EQ(board.At(1, 1), locked);
    EXPECT_EQ(Level(locked, TILE_ADDON_COMPONENT::LOCK), 1);
    board.Match(1, 1);
    board.Run(0.6f);
    ASSERT_EQ(board.At(1, 1), locked) << "the freed tile keeps its place";
    EXPECT_EQ(locked->currentType, TILE_TYPE::NORMAL);
    EXPECT_EQ(locked->currentSubType, 4);
    EXPECT_TRUE(locked->movable);

    // Ice 2 over a web: ice cracks, ice breaks, then the web goes.
    Tile* t = board.At(4, 4);
    // The web goes on first and the ice second, and the tile then reports the ice as its current
    // type. That sets the order in which hits are spent.
    t->AddComponent(TILE_ADDON_COMPONENT::BLOCKWEB, 1, 0);
    t->AddComponent(TILE_ADDON_COMPONENT::FROZEN, 2, 0);
    EXPECT_EQ(t->currentType, TILE_TYPE::FROZEN);
    // Pairs of ice level and web level after each blast. The web must stay at 1 while any ice is
    // left, so one blast never takes a level from both.
    const int expected[][2] = {{1, 1}, {0, 1}, {0, 0}};
    for (const auto& e : expected) {
        board.Blast(4, 4);
        board.Run(0.6f);
        ASSERT_EQ(board.At(4, 4), t);
        EXPECT_EQ(Level(t, TILE_ADDON_COMPONENT::FROZEN), e[0]);
        EXPECT_EQ(Level(t, TILE_ADDON_COMPONENT::BLOCKWEB), e[1]);
    }
    EXPECT_EQ(t->currentType, TILE_TYPE::NORMAL);
}

TEST(AddOns, ABlockBreaksAfterThreeNeighbouringMatchesAndShowsItsTile) {
    ObstacleBoard board(kPlain);
    board.Hold();
    Tile* t = board.At(4, 2);
    // While the block is on, the tile's colour reads -1. The 5 drawn at (4, 2) must come back once
    // the block is gone.
    t->AddComponent(TILE_ADDON_COMPONENT::BLOCK, 3, -1);
    EXPECT_EQ(t->currentSubType, -1);
    // A different neighbour is matched each time, because on a held board a matched gem leaves an
    // empty cell behind. The block goes 3, 2, 1, 0, which is the 2 - i checked in the loop.
    const int sides[][2] = {{3, 2}, {5, 2}, {4, 3}};
    for (int i = 0; i < 3; ++i) {
        board.Match(sides[i][0], sides[i][1]);
        board.Run(0.5f);
        EXPECT_EQ(Level(t, TILE_ADDON_COMPONENT::BLOCK), 2 - i);
    }
    ASSERT_EQ(board.At(4, 2), t);
    EXPECT_EQ(t->currentType, TILE_TYPE::NORMAL);
    EXPECT_EQ(t->currentSubType, 5);
}

TEST(AddOns, AFrozenTileFallsButCannotBeTouched) {
    ObstacleBoard board(kPlain);
    Tile* t = board.At(2, 1);
    t->AddComponent(TILE_ADDON_COMPONENT::FROZEN, 1, 0);
    EXPECT_TRUE(t->movable);
    EXPECT_FALSE(t->touchable());
    // Ice alone leaves the tile movable. The lock takes that away even though it is added after
    // the ice, so the result must come from both add-ons and not just from the type on show.
    t->AddComponent(TILE_ADDON_COMPONENT::LOCK, 1, 0);
    EXPECT_FALSE(t->movable) << "ice over a lock is held in place";
}

struct CakeCase {
    // The level works as two bits, one per laser. For the bottom left quarter, direction 0 removes
    // bit 2 (3 to 1, 2 to 0) and direction 1 removes bit 1 (3 to 2, 1 to 0). A hit from a side
    // whose laser is already gone changes nothing, and a bomb clears both at once.
    int level;
    TILE_DELETE_EFFECT hit;
    int matchTileDir;
    int after;
};

TEST(Cake, EachQuarterLosesTheLaserOfTheSideItIsMatchedFrom) {
    const CakeCase cases[] = {
        {3, TILE_DELETE_EFFECT::BYSOURROUND, 0, 1}, {3, TILE_DELETE_EFFECT::BYSOURROUND, 1, 2},
        {1, TILE_DELETE_EFFECT::BYSOURROUND, 0, 1}, {1, TILE_DELETE_EFFECT::BYSOURROUND, 1, 0},
        {2, TILE_DELETE_EFFECT::BYSOURROUND, 0, 0}, {2, TILE_DELETE_EFFECT::BYSOURROUND, 1, 2},
        {0, TILE_DELETE_EFFECT::BYSOURROUND, 1, 0}, {3, TILE_DELETE_EFFECT::BYBOMB, 0, 0},
    };
    ObstacleBoard board(With(With(With(With(kPlain, 3, 2, 'K'), 4, 2, 'K'), 3, 3, 'K'), 4, 3, 'K'));
    // The four K cells form one two by two cake. This call gives them their quarter positions and
    // their starting level, so it must come before the position is checked.
    board.layer->RebuildCakePosition(TileBlockCake::kFullLevel);
    board.Hold();
    auto* cake = board.At<TileBlockCake>(3, 2);
    ASSERT_NE(cake, nullptr);
    EXPECT_EQ(cake->position, CAKE_POSITION::BOTTOM_LEFT);
    for (const CakeCase& c : cases) {
        // Level and direction are set afresh for each row, so no case depends on what the one
        // before it left behind.
        cake->level = c.level;
        cake->matchTileDir = c.matchTileDir;
        cake->DestoryTileWithEffect(c.hit, 0.0f);
        EXPECT_EQ(cake->level, c.after) << c.level << " " << c.matchTileDir;
        // A hit quarter must not stay busy, whether or not it lost a laser.
        EXPECT_FALSE(cake->moving);
    }
    // A match left of it takes the side laser (3 -> 1), a second does nothing, one below clears it.
    cake->level = 3;
    board.Match(2, 2);
    board.Run(0.3f);
    EXPECT_EQ(cake->level, 1);
    // The first match used up the gem at (2, 2), so a new one is needed before the same side can
    // be matched again.
    board.Put(2, 2, '1');
    board.Match(2, 2);
    board.Run(0.3f);
    EXPECT_EQ(cake->level, 1);
    board.Match(3, 1);
    board.Run(0.3f);
    EXPECT_EQ(cake->level, 0);
}

TEST(Cake, AClearedCakeBlastsItsRowsAndColumnsAndLeaves) {
    ObstacleBoard board(With(With(With(With(kPlain, 3, 2, 'K'), 4, 2, 'K'), 3, 3, 'K'), 4, 3, 'K'));
    // Level 0 for all four quarters makes the cake cleared from the start. It covers columns 3 and
    // 4 and rows 2 and 3, so (0, 2) and (4, 5) lie in its blast while (0, 0) lies outside.
    board.layer->RebuildCakePosition(0);
    Tile* rowTile = board.At(0, 2);
    Tile* columnTile = board.At(4, 5);
    Tile* elsewhere = board.At(0, 0);
    board.Hold();
    ASSERT_TRUE(board.layer->AnySpecialTileNeedDestroy());
    board.layer->DestroySpecialTile();
    EXPECT_FALSE(board.layer->AnySpecialTileNeedDestroy()) << "a cake is ended once";
    // The blast is delayed: nothing in the row has gone at 0.9 s, the row and column tiles are
    // gone by 2.3 s, and the cake itself is still there then, leaving by 2.6 s.
    board.Run(0.9f);
    EXPECT_EQ(board.At(0, 2), rowTile);
    board.Run(1.4f);
    EXPECT_NE(board.At(0, 2), rowTile);
    EXPECT_NE(board.At(4, 5), columnTile);
    EXPECT_EQ(board.At(0, 0), elsewhere);
    EXPECT_EQ(board.Count(TILE_TYPE::BLOCKCAKE), 4);
    board.Run(0.3f);
    EXPECT_EQ(board.Count(TILE_TYPE::BLOCKCAKE), 0);
}

TEST(Obstacles, ShieldMovableBlockRuneStoneMineAndLight) {
    ObstacleBoard board(With(With(With(kPlain, 4, 2, 'S'), 0, 0, 'M'), 8, 0, 'R'));
    board.Hold();
    // Shield: its neighbour survives a blast, but not a match; the shield goes to a blast.
    Tile* guarded = board.At(4, 3);
    board.Blast(4, 3);
    board.Run(0.5f);
    EXPECT_EQ(board.At(4, 3), guarded);
    board.Match(4, 3);
    board.Run(0.5f);
    EXPECT_EQ(board.At(4, 3), nullptr);
    board.Blast(4, 2);
    board.Run(1.5f);
    EXPECT_EQ(board.At(4, 2), nullptr);

    // Movable block: not hit by a match beside it, blasted away; at the bottom it leaves.
    auto* block = board.At<TileBlockMovable>(0, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->level(), 2);
    EXPECT_FALSE(block->touchable());
    board.Match(1, 0);
    board.Run(0.5f);
    EXPECT_EQ(board.At(0, 0), block);
    // The board is held, so reaching the bottom is triggered by hand here and for the rune stone
    // below.
    block->ReachBottom();
    board.Run(1.1f);
    EXPECT_EQ(board.At(0, 0), nullptr);

    // Rune stone: a blast does nothing; at the bottom it brings three coins.
    Tile* rune = board.At(8, 0);
    board.Blast(8, 0);
    board.Run(0.5f);
    EXPECT_EQ(board.At(8, 0), rune);
    EXPECT_FALSE(rune->moving);
    // Taken just before the rune stone lands, so the check measures only the coins that it brings.
    const int coins = board.layer->player.levelCoin;
    rune->ReachBottom();
    board.Run(1.1f);
    EXPECT_EQ(board.At(8, 0), nullptr);
    EXPECT_EQ(board.layer->player.levelCoin, coins + 3);
}

TEST(Obstacles, AMineSpreadsToItsThreeNearestGemsAndGoesAtItsLastStage) {
    ObstacleBoard board(With(kPlain, 4, 2, 'm'));
    board.Hold();
    auto* mine = board.At<TileMine>(4, 2);
    // The mine starts at stage 0. This hit raises it to 1 and adds three mines, making 4, and the
    // next raises it to 2 and makes 7. The third hit removes it, so from then on the cell is
    // checked and not the pointer.
    board.Match(4, 3); // the gem above: its match hits the mine
    board.Run(0.5f);
    EXPECT_EQ(mine->level(), 1);
    EXPECT_EQ(board.Count(TILE_TYPE::MINE), 4);
    int nearby = 0;
    for (int x = 3; x <= 5; ++x) {
        for (int y = 1; y <= 3; ++y) {
            const auto* m = board.At<TileMine>(x, y);
            // Cells that hold no mine give null and count as 0. The hit mine is left out, since it
            // also stands at stage 1 and would make the count 4.
            nearby += m && m != mine && m->level() == 1 ? 1 : 0;
        }
    }
    EXPECT_EQ(nearby, 3) << "new mines take the hit mine's new stage, next to it";
    board.Blast(4, 2);
    board.Run(0.5f);
    EXPECT_EQ(mine->level(), 2);
    EXPECT_EQ(board.Count(TILE_TYPE::MINE), 7);
    board.Blast(4, 2);
    board.Run(0.5f);
    EXPECT_EQ(board.At(4, 2), nullptr);
}

TEST(Obstacles, ObstaclesLeaveTheBackTilesUnderThemForPlay) {
    using Cells = std::vector<std::pair<int, int>>;
    const struct Case {
        const char* what;
        Cells cells;
        char kind;
        // Brings the obstacle to its end in its own way, after the back tiles have been laid. An
        // ASSERT inside one of these functions returns only from that function, so the checks
        // after it still run.
        std::function<void(ObstacleBoard&)> end;
        float seconds;
    } cases[] = {
        {"mine at its last stage",
         {{4, 2}},
         'm',
         [](ObstacleBoard& b) {
             // At stage 2 a single blast is enough to remove the mine.
             b.At<TileMine>(4, 2)->SetLevel(2);
             b.Blast(4, 2);
         },
         0.5f},
        {"all lights on",
         {{4, 2}},
         't',
         [](ObstacleBoard& b) {
             // This is the only light on the board, so lighting it completes the set.
             b.At<TileTrafficLight>(4, 2)->SetLightOn(true);
             ASSERT_TRUE(b.layer->AnySpecialTileNeedDestroy());
             b.layer->DestroySpecialTile();
         },
         1.5f},
        {"colour cube with its last colour",
         {{4, 2}},
         'u',
         [](ObstacleBoard& b) {
             // All colours are marked cleared except the one with bit 2, which is the colour of
             // face 0, the face turned up here. One blast therefore finishes the cube, and 1.8 s
             // covers the 1.5 s it waits before leaving.
             b.At<TileColorCube>(4, 2)->SetState(TileColorCube::kAllCleared & ~(1 << 2), 0);
             b.Blast(4, 2);
         },
         1.8f},
        {"cleared cake",
         {{3, 2}, {4, 2}, {3, 3}, {4, 3}},
         'K',
         [](ObstacleBoard& b) {
             b.layer->RebuildCakePosition(0);
             ASSERT_TRUE(b.layer->AnySpecialTileNeedDestroy());
             b.layer->DestroySpecialTile();
         },
         2.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> picture = kPlain;
        for (const auto& [x, y] : c.cells) {
            picture = With(picture, x, y, c.kind);
        }
        ObstacleBoard board(picture);
        board.Hold();
        for (const auto& [x, y] : c.cells) {
            // The level 1 back tiles go in under obstacles that already stand there. They must
            // come out still at level 1, as the obstacle's own end must not count as a hit on
            // them.
            board.layer->AddBackTile(x, y, 1, false);
        }
        c.end(board);
        board.Run(c.seconds);
        Kind kind{};
        // Turns the picture letter back into a tile type, so the count below looks for the same
        // kind that was drawn.
        ASSERT_TRUE(test::KindOf(c.kind, kind));
        EXPECT_EQ(board.Count(kind.type), 0) << "it left";
        for (const auto& [x, y] : c.cells) {
            const BackTile* back =
                board.layer->gameWorld->GetBackTile(x, y, static_cast<int>(WORLD_OBJECT::BACKTILE));
            ASSERT_NE(back, nullptr) << x << "," << y;
            EXPECT_EQ(back->level(), 1);
        }
    }
}

TEST(Obstacles, AHitMineIsIdleAgainAtOnce) {
    ObstacleBoard board(With(kPlain, 4, 2, 'm'));
    board.Hold();
    auto* mine = board.At<TileMine>(4, 2);
    board.Blast(4, 2);
    EXPECT_EQ(mine->level(), 1);
    // The mine has to be free straight after the hit, or the blast 0.1 s later would be lost.
    EXPECT_FALSE(mine->moving);
    board.Run(0.1f);
    board.Blast(4, 2);
    EXPECT_EQ(mine->level(), 2) << "hit again while its first burst is still flying";
    board.Run(0.3f);
    int first = 0, second = 0;
    for (int x = 0; x < 9; ++x) {
        for (int y = 0; y < 6; ++y) {
            const auto* m = board.At<TileMine>(x, y);
            // The mine already stands at stage 2 when its first burst lands, yet those three gems
            // must become stage 1 mines. The stage is therefore fixed when a burst sets out, not
            // read from the mine on landing.
            first += m && m != mine && m->level() == 1 ? 1 : 0;
            second += m && m != mine && m->level() == 2 ? 1 : 0;
            EXPECT_FALSE(board.At(x, y) && board.At(x, y)->moving) << x << "," << y;
        }
    }
    EXPECT_EQ(first, 3) << "each burst lands as a mine of its own stage";
    EXPECT_EQ(second, 3);
}

TEST(Obstacles, AMineWithTooFewGemsRisesWithoutSpreading) {
    // Only two gems are on this board, at (2, 1) and (1, 0), one short of the three a burst needs.
    // The mine still rises a stage, but it takes neither gem.
    ObstacleBoard board({"m_1", "_1_"});
    board.Hold();
    auto* mine = board.At<TileMine>(0, 1);
    board.layer->gameWorld->TileAt(0, 1)->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYSOURROUND, 0.0f);
    board.Run(0.5f);
    EXPECT_EQ(mine->level(), 1);
    EXPECT_EQ(board.Count(TILE_TYPE::MINE), 1);
}

TEST(Obstacles, TrafficLightsLeaveTogetherOnceAllAreOn) {
    ObstacleBoard board(With(With(kPlain, 1, 1, 't'), 6, 4, 't'));
    board.Hold();
    auto* a = board.At<TileTrafficLight>(1, 1);
    auto* b = board.At<TileTrafficLight>(6, 4);
    board.Match(1, 2);
    board.Run(0.8f);
    EXPECT_TRUE(a->lightOn());
    // One light is lit and the other is still off, so neither may leave yet.
    EXPECT_FALSE(board.layer->AnySpecialTileNeedDestroy());
    // Every light counts when asked for all of them, only the lit one otherwise.
    const int light = static_cast<int>(TILE_TYPE::TRAFFICLIGHT);
    EXPECT_EQ(board.layer->gameWorld->CountTileTotal(light, -1), 2);
    EXPECT_EQ(board.layer->gameWorld->CountTileTotal(light, 0), 1);
    // The gem above was used up by the first match, so the second hit comes from below. It must
    // not switch the light off again.
    board.Match(1, 0);
    board.Run(0.8f);
    EXPECT_TRUE(a->lightOn()) << "a second hit keeps it on";
    board.Blast(6, 4);
    board.Run(0.8f);
    ASSERT_TRUE(board.layer->AnySpecialTileNeedDestroy());
    board.layer->DestroySpecialTile();
    board.Run(1.3f);
    EXPECT_EQ(board.Count(TILE_TYPE::TRAFFICLIGHT), 0);
    (void)b;
}

TEST(SpecialTiles, AColourCubeClearsEachColourOnceAndTurnsEveryMove) {
    ObstacleBoard board(With(kPlain, 4, 2, 'u'));
    board.Hold();
    auto* cube = board.At<TileColorCube>(4, 2);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->currentface(), 0);
    EXPECT_EQ(cube->currentSubType, 2);
    board.Match(4, 2);
    board.Run(0.3f);
    EXPECT_EQ(cube->currentSubType, -1);
    // The mask has one bit per colour, placed by the colour's number: red is 2, so clearing it
    // gives 4. A cleared face has colour -1.
    EXPECT_EQ(cube->mask(), 1 << 2);
    cube->TileRotate();
    EXPECT_EQ(cube->currentface(), 0) << "no move yet: no turn";
    // A turn needs a move to be reported first. ExecuteStep allows one turn and TileRotate makes
    // it, so this order matters.
    cube->ExecuteStep(1);
    cube->TileRotate();
    EXPECT_EQ(cube->currentface(), 1);
    EXPECT_EQ(cube->currentSubType, 4) << "blue after red";
    board.Run(0.6f);
    EXPECT_FALSE(cube->moving);
    // Clear blue, purple, white, yellow; turning onto cleared red leaves it colourless.
    for (int i = 0; i < 4; ++i) {
        // Each pass clears the face that is up and then turns to the next. Starting at face 1,
        // four passes clear faces 1 to 4 and end on face 5, the only colour left.
        board.Blast(4, 2);
        board.Run(0.3f);
        cube->ExecuteStep(2 + i);
        cube->TileRotate();
        board.Run(0.6f);
    }
    EXPECT_EQ(cube->currentface(), 5);
    EXPECT_EQ(cube->currentSubType, 5);
    // The move number jumps from 5 to 9, but the cube still turns by just one face, from 5 round
    // to 0.
    cube->ExecuteStep(9);
    cube->TileRotate();
    board.Run(0.6f);
    EXPECT_EQ(cube->currentface(), 0);
    EXPECT_EQ(cube->currentSubType, -1) << "red is already cleared";
    // Five more turns lead back to face 5. Cleared faces are not skipped, so the cube passes
    // through 1, 2, 3 and 4 on the way.
    cube->ExecuteStep(10);
    cube->TileRotate();
    board.Run(0.6f);
    cube->ExecuteStep(11);
    cube->TileRotate();
    board.Run(0.6f);
    cube->ExecuteStep(12);
    cube->TileRotate();
    board.Run(0.6f);
    cube->ExecuteStep(13);
    cube->TileRotate();
    board.Run(0.6f);
    cube->ExecuteStep(14);
    cube->TileRotate();
    board.Run(0.6f);
    EXPECT_EQ(cube->currentface(), 5);
    board.Blast(4, 2);
    board.Run(1.0f);
    EXPECT_EQ(board.At(4, 2), cube) << "leaves 1.5 s after the sixth colour";
    board.Run(0.6f);
    EXPECT_EQ(board.At(4, 2), nullptr);
}

TEST(SpecialTiles, AColourDestroyerFiresOneBeamPerMatchAndIgnoresBlasts) {
    ObstacleBoard board(With(With(kPlain, 4, 2, 'D'), 0, 5, 'i'));
    board.Hold();
    auto* destroyer = board.At<TileColorDestroyer>(4, 2);
    Tile* ice = board.At(0, 5); // the best target
    board.Blast(4, 2);
    board.Run(1.5f);
    EXPECT_EQ(board.At(0, 5), ice) << "a blast fires nothing";
    board.Match(4, 2);
    board.Run(0.2f);
    // The second match comes while the first beam is still under way, and the destroyer has to
    // accept it and stay on the board.
    board.Match(4, 2);
    board.Run(1.3f);
    EXPECT_EQ(board.At(4, 2), destroyer);
    EXPECT_EQ(board.At(0, 5), nullptr);
    EXPECT_EQ(board.Count(TILE_TYPE::ICEBOMB), 0);
    // A beam on a locked tile strips the lock and destroys the tile; on an empty cell it clears
    // the back tile completely.
    Tile* locked = board.At(8, 5);
    locked->AddComponent(TILE_ADDON_COMPONENT::LOCK, 2, 0);
    // The target is given directly here, so these two beams don't depend on which cell the
    // priority search would pick.
    destroyer->PerformBombRandomTarget(Vector2{8, 5});
    board.layer->AddBackTile(7, 5, 2, false);
    // The gem is taken away so that the beam meets only the back tile. That one has level 2, and a
    // single beam must remove both levels.
    board.layer->RemoveTile(board.At(7, 5));
    destroyer->PerformBombRandomTarget(Vector2{7, 5});
    board.Run(1.5f);
    EXPECT_EQ(board.At(8, 5), nullptr);
    EXPECT_EQ(board.layer->gameWorld->GetBackTile(7, 5, static_cast<int>(WORLD_OBJECT::BACKTILE)), nullptr);
}

TEST(SpecialTiles, AnIceBombGoesOffOnItsNinthMoveAndFreezesItsNeighbours) {
    ObstacleBoard board(With(kPlain, 4, 2, 'i'));
    board.Hold();
    auto* ice = board.At<TileBombIce>(4, 2);
    // This neighbour is frozen beforehand to show that the bomb adds a level to existing ice (1 to
    // 2), while the bare neighbours get their first.
    board.At(4, 3)->AddComponent(TILE_ADDON_COMPONENT::FROZEN, 1, 0);
    for (int move = 1; move <= 8; ++move) {
        ice->ExecuteStep(move);
        // Before it is activated, Play must refuse and report false.
        EXPECT_FALSE(ice->Play()) << move;
    }
    ice->ExecuteStep(9);
    EXPECT_TRUE(ice->IsActivated());
    EXPECT_TRUE(ice->Play());
    EXPECT_TRUE(board.layer->anyIceBombMelt);
    board.Run(1.0f);
    EXPECT_EQ(Level(board.At(4, 3), TILE_ADDON_COMPONENT::FROZEN), 2) << "refrozen";
    for (const auto& n : {Vector2{3, 2}, Vector2{5, 2}, Vector2{4, 1}}) {
        EXPECT_EQ(Level(board.At(static_cast<int>(n.x), static_cast<int>(n.y)), TILE_ADDON_COMPONENT::FROZEN),
                  1);
    }
    // The diagonal cell stays free of ice, as only the four cells sharing a side with the bomb are
    // frozen.
    EXPECT_EQ(Level(board.At(3, 3), TILE_ADDON_COMPONENT::FROZEN), 0);
    board.Run(0.6f);
    EXPECT_EQ(board.At(4, 2), nullptr);
}

TEST(SpecialTiles, ALayoutCountDownCountsMoves) {
    struct Case {
        int countDown;
        // A count of 0 goes off on move 9, just as a count of 9 does, so 0 means the usual length
        // and not an immediate blast.
        int goesOffOnMove; // 0: never within 50 moves
    } cases[] = {{1, 1}, {3, 3}, {9, 9}, {0, 9}, {TileBombIce::kInfiniteCountDown, 0}};
    ObstacleBoard board(With(kPlain, 4, 2, 'i'));
    board.Hold();
    auto* ice = board.At<TileBombIce>(4, 2);
    for (const Case& c : cases) {
        // The same bomb serves all the cases, so its progress and its activated flag are cleared
        // before a new count is set.
        ice->targetStep = 0;
        ice->activated = false;
        ice->UpdateCountDown(c.countDown, 30);
        int fired = 0;
        for (int move = 1; move <= 50 && !fired; ++move) {
            ice->ExecuteStep(move);
            // Holds the move on which the bomb went off, and being non-zero also ends the loop. It
            // stays 0 if all 50 moves pass quietly.
            fired = ice->IsActivated() ? move : 0;
        }
        EXPECT_EQ(fired, c.goesOffOnMove) << c.countDown;
    }
}

} // namespace
} // namespace km

namespace km {
namespace {

using test::ObstacleBoard;

// What is left of the tile first placed at (x, y): "gone", "moved", or its kind's state.
std::string StateOf(ObstacleBoard& board, Tile* original, int x, int y) {
    Tile* t = board.At(x, y);
    if (t != original) {
        // The original is no longer in its cell. If it still has a cell index of 0 or more it
        // stands elsewhere on the board, otherwise it has left.
        return original->CellIndex().x >= 0 ? "moved" : "gone";
    }
    if (const auto* mine = dynamic_cast<const TileMine*>(t)) {
        return "mine" + std::to_string(mine->level());
    }
    if (const auto* light = dynamic_cast<const TileTrafficLight*>(t)) {
        return light->lightOn() ? "lit" : "off";
    }
    if (const auto* cube = dynamic_cast<const TileColorCube*>(t)) {
        // Mask first, then face: "cube4/0" is a cube with colour 2 cleared (1 << 2 = 4) and face 0
        // still up.
        return "cube" + std::to_string(cube->mask()) + "/" + std::to_string(cube->currentface());
    }
    if (const auto* ice = dynamic_cast<const TileBombIce*>(t)) {
        return "ice" + std::to_string(ice->targetStep);
    }
    return "same";
}

TEST(TileKinds, WhatABlastAMatchBesideAndTheComputersTurnDo) {
    struct Case {
        char kind;
        // The three results belong to three separate tiles of the kind, at (1, 1), (4, 3) and (7,
        // 4), so one treatment doesn't carry over into the next.
        const char* blast;
        const char* matchBeside;
        const char* cpuTurn;
    } cases[] = {
        {'S', "gone", "same", "same"}, {'m', "mine1", "mine1", "mine0"},       {'t', "lit", "lit", "off"},
        {'M', "gone", "same", "same"}, {'u', "cube4/0", "cube0/0", "cube0/1"}, {'D', "same", "same", "same"},
        {'R', "same", "same", "same"}, {'i', "gone", "ice0", "gone"},          {'y', "gone", "same", "moved"},
        {'1', "gone", "same", "same"},
    };
    const std::vector<std::string> plain = {
        "565656565", "343434343", "121212121", "565656565", "343434343", "121212121",
    };
    for (const Case& c : cases) {
        ObstacleBoard board(plain);
        board.Hold();
        Tile* blasted = board.Put(1, 1, c.kind);
        Tile* beside = board.Put(4, 3, c.kind);
        Tile* turned = board.Put(7, 4, c.kind);
        if (auto* bug = dynamic_cast<TileLadyBug*>(turned)) {
            bug->SetFacingDirection(0);
        }
        if (auto* ice = dynamic_cast<TileBombIce*>(turned)) {
            // Puts the bomb at the end of its count, so the single move made below is enough to
            // set it off. The one beside the match keeps its count of 0.
            ice->targetStep = TileBombIce::maxDuration;
        }
        board.Blast(1, 1);
        board.Match(4, 4);
        board.Run(2.0f);
        // These two are read before the move is made, since a cube would turn on that move and no
        // longer show face 0.
        EXPECT_EQ(StateOf(board, blasted, 1, 1), c.blast) << c.kind;
        EXPECT_EQ(StateOf(board, beside, 4, 3), c.matchBeside) << c.kind;
        // The move and the turn after it (every cube, ice bomb and ladybug takes part).
        board.layer->player.levelMovedStep += 1;
        board.layer->ExecuteSpecialTilesStep();
        board.layer->hasLadyBug = true;
        board.layer->cpuTurn.checkingLadyBugMove = true;
        board.layer->cpuTurn.checkingCPUExecuted = false;
        board.layer->PerformCPUMovement();
        board.Run(2.0f);
        EXPECT_EQ(StateOf(board, turned, 7, 4), c.cpuTurn) << c.kind;
    }
}

} // namespace
} // namespace km

namespace km {
namespace {

TEST(BreakingWall, TheTitleNamesTheStageAndTheRoom) {
    EXPECT_EQ(BreakingWall::TitleText("Floor %1 - Room %2", 12, "7b", 6), "Floor 12 - Room 7b");
    // With no room name the number is used instead. It counts from 0, so 6 is shown as 7.
    EXPECT_EQ(BreakingWall::TitleText("Floor %1 - Room %2", 12, "", 6), "Floor 12 - Room 7");
    // Placeholders may come in any order, and a repeated one is replaced each time it appears.
    EXPECT_EQ(BreakingWall::TitleText("%2 / %1 / %1", 3, "", 0), "1 / 3 / 3");
}

} // namespace
} // namespace km

namespace km {
namespace {

using test::ObstacleBoard;

const std::vector<std::string> kBoard = {
    "565656565", "343434343", "121212121", "565656565", "343434343", "121212121",
};

TEST(MendedFaults, TwoMatchesBesideAMineInOnePassRaiseItOnce) {
    std::vector<std::string> picture = kBoard;
    picture[3][4] = 'm'; // (4, 2)
    ObstacleBoard board(picture);
    board.Hold();
    auto* mine = board.At<TileMine>(4, 2);
    // Both matches are made before any time passes, so the mine gets two hits in one pass. They
    // count as one: stage 1 and three new mines, not stage 2 and six.
    board.Match(3, 2);
    board.Match(5, 2);
    board.Run(0.6f);
    EXPECT_EQ(mine->level(), 1);
    EXPECT_EQ(board.Count(TILE_TYPE::MINE), 4);
}

TEST(MendedFaults, AFrozenKeyAtTheBottomStillLeavesTheBoard) {
    std::vector<std::string> picture = kBoard;
    picture[5][3] = 'k'; // (3, 0)
    ObstacleBoard board(picture);
    Tile* key = board.At(3, 0);
    key->AddComponent(TILE_ADDON_COMPONENT::FROZEN, 2, 0);
    ASSERT_EQ(key->currentType, TILE_TYPE::FROZEN);
    // The key's current type is now the ice on it, so the search for tiles to take off the bottom
    // row has to see the key beneath. Both ice levels are still there when it leaves.
    EXPECT_TRUE(board.layer->AnySpecialTileNeedDestroy());
    board.layer->DestroySpecialTile();
    EXPECT_TRUE(board.layer->goals.acquiredKey);
    // Under a web it waits for a hit instead.
    ObstacleBoard webbed(picture);
    webbed.At(3, 0)->AddComponent(TILE_ADDON_COMPONENT::BLOCKWEB, 1, 0);
    EXPECT_FALSE(webbed.layer->AnySpecialTileNeedDestroy());
}

} // namespace
} // namespace km
