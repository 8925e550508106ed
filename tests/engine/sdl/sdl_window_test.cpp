// Where the game window opens: fitted to the display's usable area at 9:16, at the remembered
// place only when that place is on a display, and never larger than the display when fitted.
#include "engine/sdl/sdl_window.h"

#include <gtest/gtest.h>

#include <cmath>

namespace km {
namespace {

TEST(SdlWindowTest, FittedSizeKeepsTheAspectInsideTheUsableArea) {
    struct Case {
        int usableW, usableH;
    };
    // Laptop screens with a panel, a wide monitor, a portrait monitor.
    for (const Case c :
         {Case{1366, 728}, Case{1600, 860}, Case{1920, 1040}, Case{1080, 1880}, Case{640, 440}}) {
        const WindowGeometry g = SdlWindow::FittedSize(c.usableW, c.usableH, kDesignAspect);
        SCOPED_TRACE(std::to_string(c.usableW) + "x" + std::to_string(c.usableH));
        EXPECT_LE(g.height, c.usableH);
        EXPECT_LE(g.width, c.usableW);
        EXPECT_NEAR(static_cast<float>(g.width) / static_cast<float>(g.height), kDesignAspect, 0.01f);
        // It uses the room it has: the limiting side is nearly all of its share.
        const bool heightBound = c.usableH * kDesignAspect <= c.usableW;
        EXPECT_GE(heightBound ? g.height : g.width,
                  static_cast<int>(SdlWindow::kFitShare * (heightBound ? c.usableH : c.usableW)) - 2);
    }
    // A 768-pixel-high screen no longer gets a 960-high window.
    EXPECT_LT(SdlWindow::FittedSize(1366, 728, kDesignAspect).height, 728);
}

TEST(SdlWindowTest, PlacementUsesTheRememberedPlaceOnlyOnADisplay) {
    const std::vector<SDL_Rect> displays = {SDL_Rect{0, 0, 1920, 1040}, SDL_Rect{1920, 0, 1366, 728}};
    SdlWindowOptions options;
    // Nothing remembered: fitted to the first display and centred on it.
    WindowGeometry g = SdlWindow::Placement(options, displays);
    EXPECT_EQ(g.height, static_cast<int>(std::floor(1040 * SdlWindow::kFitShare)));
    EXPECT_EQ(g.x, (1920 - g.width) / 2);

    // Remembered on the second display: it opens there with its size.
    options.width = 400;
    options.height = 711;
    options.x = 2000;
    options.y = 10;
    g = SdlWindow::Placement(options, displays);
    EXPECT_EQ(g.x, 2000);
    EXPECT_EQ(g.y, 10);
    EXPECT_EQ(g.width, 400);

    // That display is gone: centred on the first one instead.
    g = SdlWindow::Placement(options, {displays[0]});
    EXPECT_EQ(g.x, (1920 - 400) / 2);
    EXPECT_EQ(g.y, (1040 - 711) / 2);

    // Remembered larger than the display it opens on now: fitted to it; asked for: kept.
    options.height = 1300;
    options.width = 731;
    options.shrinkToDisplay = true;
    g = SdlWindow::Placement(options, {displays[1]});
    EXPECT_LE(g.height, 728);
    options.shrinkToDisplay = false;
    EXPECT_EQ(SdlWindow::Placement(options, {displays[1]}).height, 1300);
    options.width = 400;
    options.height = 711;

    // No display reports its area: the asked size, centred by the window system.
    g = SdlWindow::Placement(options, {});
    EXPECT_EQ(g.width, 400);
    EXPECT_EQ(g.x, static_cast<int>(SDL_WINDOWPOS_CENTERED));
}

} // namespace
} // namespace km
