/*
 * Checks the limits, direction tables, random colours, enum numbers and stage arithmetic that
 * board code relies on, mostly through the single shared GameParams and without building a room.
 */
#include "board/game_layer.h"
#include "board/game_params.h"
#include "engine/core/random.h"

#include <gtest/gtest.h>

namespace km {
namespace {

TEST(GameParams, ValidRangeTruncatesTowardsZero) {
    GameParams& p = GameParams::Instance();
    // The instance is shared, so the reset keeps an earlier board size from deciding the result.
    p.ResetGameParamsForNewLevel();
    EXPECT_EQ(p.cols, 9);
    EXPECT_EQ(p.rows, 12);
    // -0.5 is cut to 0 and counts as inside, where rounding down would give -1. In the same way
    // 8.9 and 11.9 become 8 and 11, the last column and row.
    EXPECT_TRUE(p.IsValidRange(Vector2{-0.5f, 0.0f}));
    EXPECT_TRUE(p.IsValidRange(Vector2{0.0f, -0.5f}));
    EXPECT_FALSE(p.IsValidRange(Vector2{-1.0f, 0.0f}));
    EXPECT_FALSE(p.IsValidRange(9, 0));
    EXPECT_FALSE(p.IsValidRange(0, 12));
    EXPECT_TRUE(p.IsValidRange(8, 11));
    EXPECT_TRUE(p.IsValidRange(Vector2{8.9f, 11.9f}));
}

TEST(GameParams, DirectionTablesInTheirFixedOrder) {
    const GameParams& p = GameParams::Instance();
    EXPECT_EQ(p.eightDirections[0], (Vector2{1, 0}));
    EXPECT_EQ(p.eightDirections[3], (Vector2{0, -1}));
    EXPECT_EQ(p.eightDirections[7], (Vector2{-1, -1}));
    // Entry 0 is the cell itself, 1 its horizontal and 2 its vertical neighbour, and 3 the
    // diagonal as their sum.
    for (const auto& square : p.squareDirections) {
        EXPECT_EQ(square[0], (Vector2{0, 0}));
        EXPECT_EQ(square[3], square[1] + square[2]);
        EXPECT_EQ(square[1].y, 0.0f);
        EXPECT_EQ(square[2].x, 0.0f);
    }
    EXPECT_EQ(p.squareDirections[2][3], (Vector2{-1, -1}));
}

TEST(GameParams, RandomSubTypeIsAColour) {
    Random::InitState(7);
    bool seen[8] = {};
    for (int i = 0; i < 2000; ++i) {
        const int s = GameParams::RandomSubType();
        // Both bounds are asserted before s is used as an index into seen.
        ASSERT_GE(s, 1);
        ASSERT_LE(s, 6);
        seen[s] = true;
    }
    for (int s = 1; s <= 6; ++s) {
        EXPECT_TRUE(seen[s]) << s;
    }
}

TEST(GameParams, FixedValuesThatStoredDataDependsOn) {
    EXPECT_EQ(static_cast<int>(TILE_TYPE::KEY), 25);
    EXPECT_EQ(static_cast<int>(TILE_TYPE::BLOCKWEB), 11);
    EXPECT_EQ(static_cast<int>(BOMB_COMBINATION::COLOR_COLOR), 10);
    EXPECT_EQ(static_cast<int>(TILE_ADDON_COMPONENT::FROZEN), 3);
    EXPECT_EQ(GameLayer::kSerializedStringSeparator, '~');
    EXPECT_FALSE(GameConstants::DEBUG);
}

TEST(GameParams, BorderPictureSetIsNeverNegative) {
    EXPECT_EQ(GameLayer::FloorSetForStage(1), 0);
    EXPECT_EQ(GameLayer::FloorSetForStage(5), 4);
    // The values follow stage - 1 wrapped into 0 to 4. Stage -3 gives -4, and adding 5 makes 1,
    // where a plain % would leave -4.
    EXPECT_EQ(GameLayer::FloorSetForStage(6), 0);
    EXPECT_EQ(GameLayer::FloorSetForStage(0), 4);
    EXPECT_EQ(GameLayer::FloorSetForStage(-3), 1);
}

} // namespace
} // namespace km
