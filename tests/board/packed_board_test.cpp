// The world's packed board (colours, cell flags, masks) against what the grid and the tiles
// hold: after every frame of rooms the bot plays, and through the grid changes and the tile
// changes that must reach it, including a tile or a world going first.
#include "board/auto_play_room.h"
#include "board/board_test_support.h"
#include "engine/core/time.h"
#include "tiles/tile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace km {
namespace {

struct PlayedRoom {
    int stage;
    int room; // from 0
};

TEST(PackedBoard, EqualsTheTilesAfterEveryFrameOfPlayedRooms) {
    // Plain gems, then rooms with locks, ice, webs, shields, coins, keys and bombs.
    const PlayedRoom rooms[] = {{1, 0}, {231, 2}, {500, 4}, {990, 1}};
    for (const PlayedRoom& r : rooms) {
        GameLayer* layer = AutoPlayRoom::SetUpRoom(r.stage, r.room, 7);
        layer->bot.autoPlay = true;
        layer->bot.autoPlayMoveLimit = 0; // to the room's end
        int checked = 0;
        for (int frame = 0; frame < 60000 && !layer->bot.autoPlayRoomEnded; ++frame) {
            Application::RunFrame(AutoPlayRoom::kFrameStep);
            ASSERT_TRUE(layer->setupError.empty()) << layer->setupError;
            if (!layer->gameWorld) {
                continue;
            }
            const std::string mismatch = layer->gameWorld->PackedBoardMismatch();
            ASSERT_EQ(mismatch, "") << "stage " << r.stage << " room " << r.room + 1 << " frame " << frame;
            ++checked;
        }
        EXPECT_TRUE(layer->bot.autoPlayRoomFinished) << "stage " << r.stage;
        EXPECT_GT(layer->bot.endedRoom.levelMovedStep, 0) << "stage " << r.stage;
        EXPECT_GT(checked, 100) << "stage " << r.stage;
        Application::ResetForTests();
        Application::SetRenderPhase(true);
        Time::SetTimeScale(1.0f);
    }
}

TEST(PackedBoard, FollowsGridChangesAndTileChanges) {
    test::WorldBoard b({"2..", "111", "B34"});
    GameWorld& w = b.world;
    auto colour = [&w](int x, int y) { return w.PackedColours()[x + GameWorld::kPad][y + GameWorld::kPad]; };
    EXPECT_EQ(w.PackedBoardMismatch(), "");
    EXPECT_EQ(colour(0, 1), 1);
    EXPECT_EQ(colour(0, 0), GameWorld::kNoMatch) << "a busy tile has no colour";
    EXPECT_TRUE(w.HasAnyMatch());

    // The busy flag, both ways.
    Tile* middle = w.TileAt(1, 1);
    middle->moving = true;
    EXPECT_EQ(colour(1, 1), GameWorld::kNoMatch);
    EXPECT_EQ(w.PackedFlags(1, 1) & GameWorld::kCellResting, 0);
    EXPECT_FALSE(w.HasAnyMatch());
    middle->moving = false;
    EXPECT_TRUE(w.HasAnyMatch());

    // Moves within the grid: the cells left and entered.
    w.MoveTile(0, 2, 0, 3);
    EXPECT_EQ(colour(0, 2), GameWorld::kNoMatch);
    EXPECT_EQ(colour(0, 3), 2);
    EXPECT_EQ(w.PackedBoardMismatch(), "");
    w.SwapIndexOfObject(w.TileAt(2, 0)->gameObject(), w.TileAt(1, 1)->gameObject(), GameWorld::kTileTag);
    EXPECT_EQ(colour(2, 0), 1);
    EXPECT_EQ(colour(1, 1), 4);
    EXPECT_FALSE(w.HasAnyMatch());
    EXPECT_EQ(w.PackedBoardMismatch(), "");
    w.MoveObject(w.TileAt(0, 3)->gameObject(), 1, 2, GameWorld::kTileTag);
    EXPECT_EQ(w.PackedBoardMismatch(), "");

    // A colour and kind change through the tile's own rules: a lock makes it untouchable.
    Tile* locked = w.TileAt(0, 1);
    EXPECT_NE(w.PackedFlags(0, 1) & GameWorld::kCellTouchable, 0);
    locked->AddComponent(TILE_ADDON_COMPONENT::LOCK, 1, 0);
    EXPECT_EQ(w.PackedFlags(0, 1) & GameWorld::kCellTouchable, 0);
    EXPECT_EQ(w.PackedBoardMismatch(), "");

    // Taken off the grid: the cell empties and the tile's changes no longer reach it.
    Tile* removed = w.TileAt(1, 2);
    w.RemoveObject(removed->gameObject());
    EXPECT_EQ(colour(1, 2), GameWorld::kNoMatch);
    EXPECT_EQ(removed->cellLink.world, nullptr);
    removed->moving = true;
    removed->moving = false;
    EXPECT_EQ(colour(1, 2), GameWorld::kNoMatch);
    EXPECT_EQ(w.PackedBoardMismatch(), "");

    // A tile destroyed while it stands in the world leaves its cell.
    GameObject::Destroy(w.TileAt(2, 1)->gameObject());
    Application::RunFrame(0.01f);
    EXPECT_EQ(w.TileAt(2, 1), nullptr);
    EXPECT_EQ(colour(2, 1), GameWorld::kNoMatch);
}

TEST(PackedBoard, AWorldDestroyedFirstCutsItsTies) {
    Application::ResetForTests();
    GameParams::Instance().ResetGameParamsForNewLevel();
    auto world = std::make_unique<GameWorld>();
    GameObject* o = GameObject::Create("tile");
    auto* t = o->AddComponent<TileNormal>();
    t->baseType = t->currentType = TILE_TYPE::NORMAL;
    t->baseSubType = t->currentSubType = 3;
    world->AddObject(o, 4, 4, GameWorld::kTileTag);
    ASSERT_EQ(t->cellLink.world, world.get());
    world.reset();
    EXPECT_EQ(t->cellLink.world, nullptr);
    // Under the sanitizers these would touch the freed world if the tie were left.
    t->moving = true;
    t->Reset();
    Application::ResetForTests();
}

} // namespace
} // namespace km
