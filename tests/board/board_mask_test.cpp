// The board's mask hides tiles outside the board: a picture in a board column is clipped to that
// column's board cells, so one above its top cell (entering) or below its bottom cell (leaving)
// is not drawn, on a board that is not a rectangle; the border is never clipped.
#include "board/board_mask.h"
#include "board/board_test_support.h"
#include "engine/render/camera.h"
#include "engine/render/render_list.h"

#include <gtest/gtest.h>

namespace km {
namespace {

using test::HeadlessRoom;
using test::LayerString;
using test::LayoutCodes;

TEST(BoardMaskTest, TilesShowOnlyInsideTheirColumnOfTheBoard) {
    HeadlessRoom room(
        LevelStrArray{LayerString({".nnn.", "nnnnn", "nnnnn", "nnnnn", ".nnn."}, LayoutCodes())}, 3);
    ASSERT_EQ(room.RunToPlay(), GameLayer::fsmWaitForTouch);
    Camera camera;
    camera.SetScreenSize(360, 640);
    camera.ShowAtLeast(10.0f, 13.5f);
    auto world = [&](float x, float y) {
        const Vector3 p = room.layer->transform()->TransformPoint(Vector3{x, y, 0.0f});
        return Vector2{p.x, p.y};
    };
    auto shown = [&](float x, float y) {
        const Vector2 at = world(x, y);
        const std::optional<Rect> clip = BoardMask::ClipFor(*room.layer, camera, at);
        EXPECT_TRUE(clip.has_value()) << x << "," << y;
        const Vector2 p = camera.WorldToScreenPoint(at);
        return clip && p.y >= clip->y && p.y < clip->y + clip->height;
    };
    for (int x = 0; x < 5; ++x) {
        for (int y = 0; y < 5; ++y) {
            EXPECT_EQ(shown(static_cast<float>(x), static_cast<float>(y)),
                      room.layer->CheckLayoutHasSth(x, y))
                << "cell " << x << "," << y;
        }
        // A tile entering from above, and one leaving at the bottom.
        EXPECT_FALSE(shown(static_cast<float>(x), 5.0f)) << "column " << x;
        EXPECT_FALSE(shown(static_cast<float>(x), -1.0f)) << "column " << x;
    }
    // Beside the board's columns nothing is clipped.
    EXPECT_FALSE(BoardMask::ClipFor(*room.layer, camera, world(-2.0f, 2.0f)).has_value());

    // Applied to a frame: tile pictures get their clip, the border and other layers do not.
    RenderList list;
    const int tiles = SortingLayers::Id(SortingLayers::kTiles);
    SpriteDraw tile;
    tile.position = world(2.0f, 5.0f);
    list.AddSprite(tile, DrawOrder{CoordinateSpace::WORLD, tiles, 100, {}});
    list.AddSprite(tile, DrawOrder{CoordinateSpace::WORLD, tiles, BoardMask::kFrameOrder, {}});
    list.AddSprite(tile,
                   DrawOrder{CoordinateSpace::WORLD, SortingLayers::Id(SortingLayers::kEffects), 0, {}});
    BoardMask::Apply(*room.layer, camera, list);
    EXPECT_TRUE(list.Items()[0].order.clip.has_value());
    EXPECT_FALSE(list.Items()[1].order.clip.has_value());
    EXPECT_FALSE(list.Items()[2].order.clip.has_value());
}

} // namespace
} // namespace km
