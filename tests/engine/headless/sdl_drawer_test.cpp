// The drawer's placement, order, clipping, fills and blending, checked on the pixels of a
// headless picture.
#include "engine/sdl/sdl_drawer.h"

#include "engine/core/application.h"
#include "engine/headless/headless_platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace km {
namespace {

// The expected pixels below are worked out for this size. At 9:16 the picture fills the surface
// without bars, so surface and picture coordinates agree.
constexpr int kWidth = 180;
constexpr int kHeight = 320;

class SdlDrawerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application::ResetForTests();
        RenderList::Main().Clear();
        Camera::Main().Reset();
        Camera::Main().backgroundColor = Color::kBlack;
        // The size is half the visible height, so 16 units span 320 pixels, which gives the 20
        // pixels per unit.
        Camera::Main().SetOrthographicSize(8.0f); // 20 pixels per unit at 180 x 320
    }
    void TearDown() override {
        // The list is shared by the whole process, so items left in it could be drawn by a later
        // test.
        RenderList::Main().Clear();
        Application::ResetForTests();
    }

    // The surface is read directly, so call Draw first. The coordinates count from the top left
    // and are not checked against the size.
    std::uint32_t Pixel(int x, int y) const {
        SDL_Surface* s = platform.surface();
        const auto* row =
            static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
    }

    // Built with the fixture, before SetUp runs, and destroyed after TearDown. Both resets
    // therefore happen while the platform exists.
    HeadlessPlatform platform{HeadlessOptions{kWidth, kHeight}};
    RenderList& list = RenderList::Main();
};

// Places an item in screen space, measured in pixels from the top left. Without a clip the whole
// item is drawn.
DrawOrder Screen(std::string_view layer, int order = 0, std::optional<Rect> clip = {}) {
    return DrawOrder{CoordinateSpace::SCREEN, SortingLayers::Id(layer), order, clip};
}

TEST_F(SdlDrawerTest, PlacesWorldAndScreenItemsAndDrawsThemInOrder) {
    // A world square at (2, 3) is 40 px wide and lands right of and above the centre.
    list.AddRect(RectDraw{.position = {2.0f, 3.0f}, .size = {2.0f, 2.0f}, .color = Color::kRed});
    // The UI layer covers the tiles layer although it was added first.
    list.AddRect(RectDraw{.position = {20.0f, 20.0f}, .size = {20.0f, 20.0f}, .color = Color::kBlue},
                 Screen(SortingLayers::kUI));
    list.AddRect(RectDraw{.position = {20.0f, 20.0f}, .size = {30.0f, 30.0f}, .color = Color::kGreen},
                 Screen(SortingLayers::kTiles));
    platform.Draw();
    // The square's centre is 2 * 20 = 40 pixels right of the middle and 3 * 20 = 60 above it.
    // World y points up while rows count down, hence the minus. It covers columns 110 to 150 and
    // rows 80 to 120; the next three checks probe just inside a corner, then just past the right
    // and top edges.
    EXPECT_EQ(Pixel(90 + 40, 160 - 60), 0xFF0000u);
    EXPECT_EQ(Pixel(90 + 21, 160 - 79), 0xFF0000u);
    EXPECT_EQ(Pixel(90 + 62, 160 - 60), 0u);
    EXPECT_EQ(Pixel(90 + 40, 160 - 82), 0u);
    EXPECT_EQ(Pixel(20, 20), 0x0000FFu);
    // Blue covers 10 to 30 and green 5 to 35, so green shows only in the rim around blue, here at
    // 7.
    EXPECT_EQ(Pixel(7, 7), 0x00FF00u);
    EXPECT_EQ(Pixel(90, 160), 0u);
}

TEST_F(SdlDrawerTest, ClipsFillsAndBlends) {
    // Clipped to the left half of a 40 px square.
    list.AddRect(RectDraw{.position = {40.0f, 40.0f}, .size = {40.0f, 40.0f}, .color = Color::kWhite},
                 Screen(SortingLayers::kDefault, 0, Rect{20.0f, 20.0f, 20.0f, 40.0f}));
    // A sprite filled to a quarter from the left.
    list.AddSprite(SpriteDraw{.sprite = SpriteAtlas::Find("white"),
                              .position = {100.0f, 40.0f},
                              .size = {40.0f, 40.0f},
                              .color = Color::kGreen,
                              .fillMethod = FillMethod::HORIZONTAL,
                              .fillAmount = 0.25f},
                   Screen(SortingLayers::kDefault));
    // Half-transparent red over blue, and additive green over blue.
    list.AddRect(RectDraw{.position = {40.0f, 150.0f}, .size = {60.0f, 20.0f}, .color = Color::kBlue},
                 Screen(SortingLayers::kDefault));
    // Shares layer and order with the blue bar, so only the order of adding puts it on top. Adding
    // the bar later would hide both the red and the additive square.
    list.AddRect(
        RectDraw{.position = {25.0f, 150.0f}, .size = {10.0f, 10.0f}, .color = Color::kRed.WithAlpha(0.5f)},
        Screen(SortingLayers::kDefault));
    list.AddSprite(SpriteDraw{.sprite = SpriteAtlas::Find("white"),
                              .position = {55.0f, 150.0f},
                              .size = {10.0f, 10.0f},
                              .color = Color::kGreen,
                              .blend = BlendMode::ADDITIVE},
                   Screen(SortingLayers::kDefault));
    platform.Draw();
    EXPECT_EQ(Pixel(30, 40), 0xFFFFFFu);
    // The square spans columns 20 to 60 but the clip ends at 40, so 30 is drawn and 50 is not.
    EXPECT_EQ(Pixel(50, 40), 0u) << "outside the clip";
    EXPECT_EQ(Pixel(85, 40), 0x00FF00u);
    // The sprite spans columns 80 to 120, and a quarter of its 40 pixels ends the fill at 90.
    EXPECT_EQ(Pixel(105, 40), 0u) << "beyond the fill";
    const std::uint32_t mixed = Pixel(25, 150);
    // Half of 255 is 127.5 for both red and blue, so the tolerance allows for rounding in either
    // direction.
    EXPECT_NEAR(static_cast<int>(mixed >> 16), 128, 2);
    EXPECT_NEAR(static_cast<int>(mixed & 0xff), 127, 2);
    // Additive blending keeps the blue beneath and adds full green, which gives cyan. Ordinary
    // blending would leave pure green.
    EXPECT_EQ(Pixel(55, 150), 0x00FFFFu);
}

TEST_F(SdlDrawerTest, DrawsTextInItsColourAndShadow) {
    // Both halves use the same letters, so the centred text changes from red to white at its
    // middle, x = 90. The shadow has a third colour so that it can be counted separately.
    list.AddText(TextDraw{.text = "<color=#ff0000>HH</color>HH",
                          .position = {90.0f, 100.0f},
                          .fontSize = 40.0f,
                          .color = Color::kWhite,
                          .shadowColor = Color::kBlue},
                 Screen(SortingLayers::kUI));
    platform.Draw();
    int red = 0;
    int white = 0;
    int blue = 0;
    for (int y = 70; y < 130; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t p = Pixel(x, y);
            // Counts exact colours only; the smoothed edges of the letters blend with what lies
            // behind them and are left out.
            red += p == 0xFF0000u ? 1 : 0;
            white += p == 0xFFFFFFu ? 1 : 0;
            blue += p == 0x0000FFu ? 1 : 0;
            if (p == 0xFF0000u) {
                EXPECT_LT(x, 90) << "the red run comes first";
            }
        }
    }
    EXPECT_GT(red, 100);
    EXPECT_GT(white, 100);
    // The limit is lower than for the letters because they cover much of their own shadow.
    EXPECT_GT(blue, 20);
}

} // namespace
} // namespace km
