// The UI drawn by the real (software) drawer: elements land where the layout put them, in
// screen pixels with y down, and clipping holds on the picture.
#include "engine/headless/headless_platform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_mask.h"

#include "engine/ui/ui_fixture.h"

#include <SDL.h>

#include <cstdint>

namespace km::test {
namespace {

class UiDrawingTest : public UiFixture {
protected:
    // The picture's pixel as 0xRRGGBB.
    static std::uint32_t Pixel(HeadlessPlatform& p, int x, int y) {
        SDL_Surface* s = p.surface();
        const Rect picture = p.pictureRect();
        const auto* row =
            static_cast<const std::uint8_t*>(s->pixels) + (static_cast<int>(picture.y) + y) * s->pitch;
        const std::uint32_t argb =
            reinterpret_cast<const std::uint32_t*>(row)[static_cast<int>(picture.x) + x];
        return argb & 0xFFFFFF;
    }
};

TEST_F(UiDrawingTest, ElementsAndClipsLandOnTheRightPixels) {
    HeadlessOptions options; // 360 x 640: the canvas scales by one half
    HeadlessPlatform platform(options);
    Image* corner = Image::Create(root(), "Corner", Color::kRed);
    At(corner->gameObject(), 20, 20, 100, 100); // screen 10..60
    Image* frame = Image::Create(root(), "Frame", Color::kBlack);
    At(frame->gameObject(), 200, 400, 200, 200); // screen x 100..200, y 200..300; clips its child
    frame->gameObject()->AddComponent<RectMask>();
    Image* spill = Image::Create(frame->gameObject(), "Spill", Color::kBlue);
    At(spill->gameObject(), 100, 100, 400, 400); // screen from (150, 250), cut at (200, 300)
    platform.RunFrames(2);
    platform.Draw();

    EXPECT_EQ(Pixel(platform, 35, 35), 0xFF0000u);
    EXPECT_NE(Pixel(platform, 35, 640 - 35), 0xFF0000u); // y runs down, not up
    EXPECT_NE(Pixel(platform, 65, 35), 0xFF0000u);
    EXPECT_EQ(Pixel(platform, 175, 275), 0x0000FFu);
    EXPECT_NE(Pixel(platform, 250, 350), 0x0000FFu); // outside the mask
    EXPECT_EQ(Pixel(platform, 120, 220), 0x000000u);
}

} // namespace
} // namespace km::test
