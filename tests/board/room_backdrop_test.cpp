// The frame's cover hides tiles outside the board: above each column's top cell and below its
// bottom cell, never over a board cell, following a board that is not a rectangle.
#include "board/board_art.h"
#include "board/board_test_support.h"
#include "board/room_backdrop.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"

#include <gtest/gtest.h>

namespace km {
namespace {

using test::HeadlessRoom;
using test::LayerString;
using test::LayoutCodes;

TEST(RoomBackdropTest, TheCoverHidesTilesAboveAndBelowEveryColumnOnly) {
    HeadlessRoom room(
        LevelStrArray{LayerString({".nnn.", "nnnnn", "nnnnn", "nnnnn", ".nnn."}, LayoutCodes())}, 3);
    ASSERT_EQ(room.RunToPlay(), GameLayer::fsmWaitForTouch);
    Camera camera;
    camera.SetScreenSize(360, 640);
    camera.ShowAtLeast(10.0f, 13.5f);
    const std::vector<Rect> rects = RoomBackdrop::CoverRects(*room.layer, camera);
    // Above: column 0, columns 1-3, column 4; below the same.
    EXPECT_EQ(rects.size(), 6u);
    auto covered = [&](int x, int y) {
        const Vector3 world = room.layer->transform()->TransformPoint(
            Vector3{static_cast<float>(x), static_cast<float>(y), 0.0f});
        const Vector2 p = camera.WorldToScreenPoint(Vector2{world.x, world.y});
        for (const Rect& r : rects) {
            if (p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height) {
                return true;
            }
        }
        return false;
    };
    for (int x = 0; x < 5; ++x) {
        for (int y = 0; y < 5; ++y) {
            EXPECT_EQ(covered(x, y), !room.layer->CheckLayoutHasSth(x, y)) << "cell " << x << "," << y;
        }
        // A tile entering from above, and one leaving at the bottom.
        EXPECT_TRUE(covered(x, 5)) << "column " << x;
        EXPECT_TRUE(covered(x, -1)) << "column " << x;
    }
}

TEST(RoomBackdropTest, TheGameScenesChoiceShowsNowAndInLaterRooms) {
    Application::ResetForTests();
    auto* first = GameObject::Create("RoomBackdrop")->AddComponent<RoomBackdrop>();
    EXPECT_EQ(first->pictureIndex(), BoardArt::kDefaultBackdrop);
    const Color pink{1.0f, 0.35f, 1.0f, 1.0f};
    RoomBackdrop::Choose(0, pink);
    EXPECT_EQ(first->pictureIndex(), 0);
    EXPECT_EQ(first->tint().g, pink.g);
    Application::ResetForTests();
    EXPECT_EQ(RoomBackdrop::Current(), nullptr);
    auto* next = GameObject::Create("RoomBackdrop")->AddComponent<RoomBackdrop>();
    EXPECT_EQ(next->pictureIndex(), 0);
    // A picture the game does not have: the default one.
    RoomBackdrop::Choose(BoardArt::kBackdropCount);
    EXPECT_EQ(next->pictureIndex(), BoardArt::kDefaultBackdrop);
    Application::ResetForTests();
}

} // namespace
} // namespace km
