// Every room of the first stages, set up from the shipped level files as the game does.
#include "board/back_tile.h"
#include "board/board_test_support.h"
#include "engine/core/resources.h"
#include "levels/game_layout.h"
#include "levels/level_json_manager.h"

#include <gtest/gtest.h>

namespace km {
namespace {

TEST(ShippedRooms, EveryRoomOfTheFirstStagesSetsUpPlayable) {
    // Only stage 1 decides whether to skip. When its file is there but that of stage 2 or 3 cannot
    // be loaded, the assertion in the loop fails the test instead.
    if (!Resources::Find(LevelJSONManager::LevelResourceName(1))) {
        GTEST_SKIP() << "the level files are made by the build's keymaze_level_files step";
    }
    int rooms = 0;
    for (int stage = 1; stage <= 3; ++stage) {
        LevelJSONManager& manager = LevelJSONManager::Instance();
        ASSERT_TRUE(manager.Load(LevelJSONManager::LevelResourceName(stage)));
        const int count = manager.RoomCount();
        EXPECT_EQ(count, GameConstants::GetTotalRooms(stage));
        for (int room = 0; room < count; ++room) {
            Application::ResetForTests();
            // Every room gets a seed of its own, so a failure can be repeated: stage 2, room index
            // 5 gives 205. Seeds stay distinct as long as a stage has no more than 100 rooms.
            Random::InitState(static_cast<std::uint64_t>(stage * 100 + room));
            TilePrefabs::RegisterAll();
            GameObject::Create("TilePool")->AddComponent<TilePool>();
            GameLayer* layer = GameObject::Create("GameLayer")->AddComponent<GameLayer>();
            // Stage and room are set before the first frame runs. The room index counts from zero,
            // while the failure messages print it from one.
            layer->player.currentStage = stage;
            layer->player.gameLevel = room;
            // At most 100 frames of 0.05 s run, five simulated seconds, so a room that never
            // reaches the waiting state fails the assertion below instead of hanging the test.
            for (int frame = 0; frame < 100 && layer->fsm.GetCurrentStateName() != GameLayer::fsmWaitForTouch;
                 ++frame) {
                Application::RunFrame(0.05f);
            }
            ASSERT_EQ(layer->fsm.GetCurrentStateName(), GameLayer::fsmWaitForTouch)
                << "stage " << stage << " room " << room + 1;
            EXPECT_FALSE(layer->gameWorld->HasAnyMatch()) << "stage " << stage << " room " << room + 1;
            layer->DetectPossibleSwap();
            EXPECT_GE(layer->possibleSwapList.size(), 3u) << "stage " << stage << " room " << room + 1;
            // Every layout cell holds a tile and a back tile where the layout lays one.
            const GameLayout& layout = *layer->gameLayout;
            for (int x = 0; x < layout.layoutCols; ++x) {
                for (int y = 0; y < layout.layoutRows; ++y) {
                    const CombinedLayoutTile& cell = layout.Cell(x, y);
                    const BackTile* back =
                        layer->gameWorld->GetBackTile(x, y, static_cast<int>(WORLD_OBJECT::BACKTILE));
                    EXPECT_EQ(layer->gameWorld->TileAt(x, y) != nullptr, cell.type != 0);
                    // A missing back tile counts as level 0, so a cell whose layout asks for none
                    // passes without one.
                    EXPECT_EQ(back ? back->level() : 0, cell.backTileLevel);
                }
            }
            EXPECT_FALSE(layer->spawnPointList.empty());
            ++rooms;
        }
    }
    Application::ResetForTests();
    // The total of 96 catches a stage that loads but reports too few rooms, which the loops alone
    // would pass over.
    EXPECT_EQ(rooms, 30 + 32 + 34);
}

} // namespace
} // namespace km
