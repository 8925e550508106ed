// The shuffle when no move is left: the room announces it with touches off, re-colours the
// plain gems (nothing moves, crackable and covered gems keep theirs), waits 1.5 s and plays
// on with moves and no ready-made match; a board that cannot be made playable resets the room.
#include "board/board_test_support.h"
#include "engine/core/application.h"
#include "tiles/tile.h"

#include <gtest/gtest.h>

namespace km {
namespace {

using test::HeadlessRoom;
using test::LayerString;
using test::LayoutCodes;

constexpr int kSize = 6;

class ShuffleRoom : public HeadlessRoom {
public:
    explicit ShuffleRoom(std::uint64_t seed)
        : HeadlessRoom({LayerString(std::vector<std::string>(kSize, std::string(kSize, 'b')), LayoutCodes())},
                       seed) {
        ready = RunToPlay() == GameLayer::fsmWaitForTouch;
        RunUntil({"never"}, 2);
    }
    // Gems in 2 x 2 blocks of four colours: no match and no move anywhere.
    void PaintWithoutMoves() {
        for (int x = 0; x < kSize; ++x) {
            for (int y = 0; y < kSize; ++y) {
                Put(x, y, TILE_TYPE::NORMAL, 1 + (x % 2) + 2 * (y % 2));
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
    bool ready = false;
};

TEST(Shuffle, BoardWithoutMovesEndsWithMovesAndNoMatch) {
    for (std::uint64_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        ShuffleRoom room(seed);
        ASSERT_TRUE(room.ready);
        GameLayer& layer = *room.layer;
        room.PaintWithoutMoves();
        layer.DetectPossibleSwap();
        ASSERT_TRUE(layer.possibleSwapList.empty());
        // A covered gem is no plain gem: it keeps its colour.
        layer.gameWorld->TileAt(0, 0)->AddComponent(TILE_ADDON_COMPONENT::LOCK, 1, 0);
        const int lockedColour = layer.gameWorld->TileAt(0, 0)->baseSubType;
        ASSERT_EQ(room.RunUntil({GameLayer::fsmNoMove}, 5), GameLayer::fsmNoMove);
        EXPECT_FALSE(layer.userInteractionEnabled);
        ASSERT_EQ(room.RunUntil({GameLayer::fsmBoardRegenerate}, 20), GameLayer::fsmBoardRegenerate);
        EXPECT_EQ(layer.shuffleCount, 1);
        EXPECT_EQ(layer.gameWorld->TileAt(0, 0)->baseSubType, lockedColour);
        // The new gems are hidden and busy while their effect plays; the room waits 1.5 s.
        EXPECT_FALSE(layer.IsBoardStable());
        int frames = 0;
        while (layer.fsm.GetCurrentStateName() == GameLayer::fsmBoardRegenerate && frames < 100) {
            Application::RunFrame(HeadlessRoom::kStep);
            ++frames;
        }
        EXPECT_NEAR(frames * HeadlessRoom::kStep, GameLayer::kShuffleSettleSeconds, 0.06f);
        // On through the drop and the computer's turn, with no destroy pass: nothing matched.
        bool destroyed = false;
        for (int i = 0; i < 200 && layer.fsm.GetCurrentStateName() != GameLayer::fsmWaitForTouch; ++i) {
            Application::RunFrame(HeadlessRoom::kStep);
            destroyed = destroyed || layer.fsm.GetCurrentStateName() == GameLayer::fsmDestroyTiles;
        }
        ASSERT_EQ(layer.fsm.GetCurrentStateName(), GameLayer::fsmWaitForTouch);
        EXPECT_FALSE(destroyed);
        EXPECT_FALSE(layer.gameWorld->HasAnyMatch());
        layer.DetectPossibleSwap();
        EXPECT_GE(layer.possibleSwapList.size(), 1u);
        EXPECT_TRUE(layer.userInteractionEnabled);
        EXPECT_TRUE(layer.IsBoardStable());
        for (int x = 0; x < kSize; ++x) {
            for (int y = 0; y < kSize; ++y) {
                const Tile* t = layer.gameWorld->TileAt(x, y);
                ASSERT_NE(t, nullptr);
                if (t->offsetPt) {
                    EXPECT_EQ(t->offsetPt->transform()->localScale().x, 1.0f);
                }
            }
        }
        // The room plays on from the shuffled board: it finds its moves again.
        room.RunUntil({"never"}, 2);
        EXPECT_TRUE(layer.swapInput.checkedNoMove);
        EXPECT_EQ(layer.fsm.GetCurrentStateName(), GameLayer::fsmWaitForTouch);
    }
}

TEST(Shuffle, BoardOfCrackableGemsOnlyResetsTheRoom) {
    ShuffleRoom room(3);
    ASSERT_TRUE(room.ready);
    for (int x = 0; x < kSize; ++x) {
        for (int y = 0; y < kSize; ++y) {
            room.Put(x, y, TILE_TYPE::NORMAL, GameConstants::kBlockCrackableSubType);
        }
    }
    room.layer->swapInput.checkedNoMove = false;
    EXPECT_EQ(room.RunUntil({GameLayer::fsmGameContinue}, 60), GameLayer::fsmGameContinue);
    // Nothing was re-coloured.
    for (int x = 0; x < kSize; ++x) {
        for (int y = 0; y < kSize; ++y) {
            EXPECT_EQ(room.layer->gameWorld->TileAt(x, y)->baseSubType,
                      GameConstants::kBlockCrackableSubType);
        }
    }
}

} // namespace
} // namespace km
