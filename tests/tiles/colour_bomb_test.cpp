// Colour bombs on a headless board: a swap strikes every resting tile of the other tile's
// colour (or every coin) one after another, a blast makes it draw a colour, and the locked
// colour bomb wears down to a colour bomb in two hits.
#include "board/board_test_support.h"
#include "engine/core/application.h"
#include "tiles/tile_bomb_color.h"
#include "tiles/tile_bomb_color_locked.h"
#include "tiles/tile_handle.h"

#include <gtest/gtest.h>

namespace km {
namespace {

using test::HeadlessRoom;
using test::LayerString;
using test::LayoutCodes;

constexpr int kSize = 7;
constexpr int kRight = 0;

class ColourBombRoom : public ::testing::Test {
protected:
    void SetUp() override {
        room = std::make_unique<HeadlessRoom>(
            LevelStrArray{
                LayerString(std::vector<std::string>(kSize, std::string(kSize, 'b')), LayoutCodes())},
            9);
        ASSERT_EQ(room->RunToPlay(), GameLayer::fsmWaitForTouch);
        room->RunUntil({"never"}, 2);
        layer = room->layer;
        for (int x = 0; x < kSize; ++x) {
            for (int y = 0; y < kSize; ++y) {
                Put(x, y, TILE_TYPE::NORMAL, 1 + (x + 2 * y) % 4);
            }
        }
        layer->swapInput.checkedNoMove = false;
    }
    void TearDown() override { room.reset(); }
    Tile* Put(int x, int y, TILE_TYPE type, int subType) {
        if (Tile* old = layer->gameWorld->TileAt(x, y)) {
            layer->RemoveTile(old);
        }
        return TileOf(layer->AddTile(x, y, type, subType));
    }
    static void Run(float seconds) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.01f) {
            Application::RunFrame(0.01f);
        }
    }
    // Tiles of the list still in the grid.
    int InGrid(const std::vector<Tile*>& tiles) const {
        int n = 0;
        for (const Tile* t : tiles) {
            n += layer->gameWorld->IndexOfTile(t).x >= 0.0f ? 1 : 0;
        }
        return n;
    }
    std::unique_ptr<HeadlessRoom> room;
    GameLayer* layer = nullptr;
};

// Swapped with a colour-3 gem the bomb strikes every resting colour-3 tile, a line bomb of
// that colour (which fires), and a locked one (the lock takes the hit), but not one that is
// still falling. The n-th strike comes 0.3 + 0.1 n s after the blast; a struck gem leaves 1 s
// later; the bomb itself leaves after 0.1 s per strike.
TEST_F(ColourBombRoom, SwapStrikesEveryRestingTileOfTheColour) {
    Tile* bomb = Put(2, 3, TILE_TYPE::BOMBCOLOR, -1);
    ASSERT_EQ(layer->gameWorld->TileAt(3, 3)->currentSubType, 2); // (3 + 6) % 4 + 1
    Put(3, 3, TILE_TYPE::NORMAL, 3);
    Tile* line = Put(6, 6, TILE_TYPE::BOMBVERTICAL, 3);
    Tile* locked = Put(0, 1, TILE_TYPE::NORMAL, 3);
    locked->AddComponent(TILE_ADDON_COMPONENT::LOCK, 1, 0);
    Tile* falling = Put(5, 0, TILE_TYPE::NORMAL, 3);
    std::vector<Tile*> gems;
    for (int x = 0; x < kSize; ++x) {
        for (int y = 0; y < kSize; ++y) {
            Tile* t = layer->gameWorld->TileAt(x, y);
            if (t->currentType == TILE_TYPE::NORMAL && t->currentSubType == 3 && t != falling) {
                gems.push_back(t);
            }
        }
    }
    room->RunUntil({"never"}, 1);
    falling->moving = true;
    layer->RequestSwap(2, 3, kRight);
    for (int i = 0; i < 20 && layer->swapRules.lastSwapResult == SWAP_RESULT::PENDING; ++i) {
        Application::RunFrame(0.01f);
    }
    ASSERT_EQ(layer->swapRules.lastSwapResult, SWAP_RESULT::KEPT);
    auto* colour = dynamic_cast<TileBombColor*>(bomb);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->targetSubType, 3);
    const int strikes = static_cast<int>(gems.size()) + 2; // the gems, the locked gem, the line bomb
    const float lastHit = TileBombColor::kFirstHitDelay + 0.1f * static_cast<float>(strikes - 1);
    Run(0.1f * static_cast<float>(strikes) - 0.03f);
    EXPECT_GE(layer->gameWorld->IndexOfTile(bomb).x, 0.0f);
    Run(0.06f);
    EXPECT_LT(layer->gameWorld->IndexOfTile(bomb).x, 0.0f);
    Run(lastHit + 1.0f - 0.1f * static_cast<float>(strikes) - 0.05f);
    EXPECT_GE(InGrid(gems), 1); // the last one still shrinking
    Run(0.1f);
    EXPECT_EQ(InGrid(gems), 0);
    EXPECT_EQ(layer->gameWorld->TileAt(5, 0), falling);
    EXPECT_EQ(layer->gameWorld->TileAt(0, 1), locked);
    EXPECT_EQ(locked->currentType, TILE_TYPE::NORMAL);
    EXPECT_LT(layer->gameWorld->IndexOfTile(line).x, 0.0f);
}

TEST_F(ColourBombRoom, SwapWithACoinTakesEveryCoin) {
    Put(2, 3, TILE_TYPE::BOMBCOLOR, -1);
    std::vector<Tile*> coins = {Put(3, 3, TILE_TYPE::COIN, GameConstants::kCoinSubType),
                                Put(0, 5, TILE_TYPE::COIN, GameConstants::kCoinSubType),
                                Put(6, 2, TILE_TYPE::COIN, GameConstants::kCoinSubType)};
    room->RunUntil({"never"}, 1);
    const int before = layer->player.levelCoin;
    layer->RequestSwap(2, 3, kRight);
    Run(2.5f);
    EXPECT_EQ(InGrid(coins), 0);
    EXPECT_EQ(layer->player.levelCoin, before + 3);
}

TEST_F(ColourBombRoom, BlastMakesItDrawAColour) {
    Tile* bomb = Put(3, 3, TILE_TYPE::BOMBCOLOR, -1);
    room->RunUntil({"never"}, 1);
    bomb->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYBOMB, 0.0f);
    const int colour = dynamic_cast<TileBombColor*>(bomb)->targetSubType;
    EXPECT_GE(colour, 1);
    EXPECT_LE(colour, GameConstants::kMaxTileSubType);
}

TEST_F(ColourBombRoom, LockedColourBombWearsDownInTwoHits) {
    Tile* tile = Put(3, 3, TILE_TYPE::BOMBCOLORLOCKED, -1);
    auto* locked = dynamic_cast<TileBombColorLocked*>(tile);
    ASSERT_NE(locked, nullptr);
    EXPECT_FALSE(tile->CanDestroyBySurroundingMatch());
    room->RunUntil({"never"}, 1);
    tile->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYBOMB, 0.0f);
    EXPECT_EQ(locked->level(), 1);
    Run(0.2f);
    EXPECT_FALSE(tile->moving);
    EXPECT_EQ(layer->gameWorld->TileAt(3, 3), tile);
    tile->DestoryTileWithEffect(TILE_DELETE_EFFECT::BYCOLORBOMB, 0.0f);
    Run(0.1f);
    EXPECT_EQ(layer->gameWorld->TileAt(3, 3), tile);
    Run(0.1f);
    const Tile* bomb = layer->gameWorld->TileAt(3, 3);
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->currentType, TILE_TYPE::BOMBCOLOR);
    EXPECT_TRUE(bomb->moving); // its formation effect
    Run(GameConstants::kBombColorInitEffectDuration + 0.05f);
    EXPECT_FALSE(bomb->moving);
}

} // namespace
} // namespace km
