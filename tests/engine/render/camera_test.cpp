#include "engine/render/camera.h"

#include <gtest/gtest.h>

namespace km {
namespace {

TEST(Camera, LetterboxKeepsThePortraitAspectCentred) {
    struct Case {
        int width;
        int height;
        Rect expected;
    };
    const Case cases[] = {
        {720, 1280, {0, 0, 720, 1280}},    // exactly the design aspect
        {1920, 1080, {656, 0, 608, 1080}}, // landscape: bars left and right
        {500, 2000, {0, 555, 500, 889}},   // very tall: bars top and bottom
        {1000, 1000, {218, 0, 563, 1000}}, // square
        {0, 600, {0, 0, 0, 600}},          // no area: the whole window
        {-5, 10, {0, 0, 0, 10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Camera::Letterbox(c.width, c.height), c.expected) << c.width << "x" << c.height;
    }
    EXPECT_EQ(Camera::Letterbox(800, 600, 0.0f), (Rect{0, 0, 800, 600})) << "bad aspect";
}

TEST(Camera, ScreenAndWorldRoundTripForSeveralPictures) {
    struct Case {
        int width;
        int height;
        Vector2 centre;
        float orthographicSize;
    };
    const Case cases[] = {{720, 1280, {0, 0}, 8.0f},
                          {360, 640, {4, 5.5f}, 7.0f},
                          {1080, 1920, {-2, 3}, 10.0f},
                          {608, 1080, {0, 0}, 1.0f}};
    const Vector2 points[] = {{0, 0}, {3.5f, -2.25f}, {-4, 7}, {100, -100}};
    for (const Case& c : cases) {
        Camera camera;
        camera.SetScreenSize(c.width, c.height);
        camera.SetPosition(c.centre);
        camera.SetOrthographicSize(c.orthographicSize);
        for (const Vector2& p : points) {
            const Vector2 back = camera.ScreenToWorldPoint(camera.WorldToScreenPoint(p));
            EXPECT_NEAR(back.x, p.x, 1e-3f);
            EXPECT_NEAR(back.y, p.y, 1e-3f);
        }
        // The centre is the middle of the picture; world up is screen up (smaller y).
        const Vector2 middle = camera.WorldToScreenPoint(c.centre);
        EXPECT_NEAR(middle.x, c.width / 2.0f, 1e-3f);
        EXPECT_NEAR(middle.y, c.height / 2.0f, 1e-3f);
        const Vector2 top = camera.WorldToScreenPoint(c.centre + Vector2{0, c.orthographicSize});
        EXPECT_NEAR(top.y, 0.0f, 1e-2f);
        EXPECT_NEAR(camera.PixelsPerUnit(), c.height / (2 * c.orthographicSize), 1e-4f);
    }
}

TEST(Camera, FollowsResizesAndFitsAnArea) {
    Camera camera;
    camera.SetScreenSize(720, 1280);
    camera.SetOrthographicSize(8.0f);
    EXPECT_FLOAT_EQ(camera.PixelsPerUnit(), 80.0f);
    const Rect visible = camera.VisibleWorldRect();
    EXPECT_FLOAT_EQ(visible.width, 9.0f);
    EXPECT_FLOAT_EQ(visible.height, 16.0f);

    camera.SetScreenSize(360, 640); // the window shrank: the same world, fewer pixels
    EXPECT_FLOAT_EQ(camera.PixelsPerUnit(), 40.0f);
    EXPECT_EQ(camera.VisibleWorldRect(), visible);

    camera.ShowAtLeast(12.0f, 4.0f); // width bound: 12 wide at 9:16 needs 21.33 high
    EXPECT_NEAR(camera.VisibleWorldRect().width, 12.0f, 1e-4f);
    camera.ShowAtLeast(1.0f, 20.0f); // height bound
    EXPECT_NEAR(camera.VisibleWorldRect().height, 20.0f, 1e-4f);

    camera.SetOrthographicSize(-1.0f); // refused
    EXPECT_NEAR(camera.orthographicSize(), 10.0f, 1e-4f);
    camera.SetScreenSize(0, 0); // never divides by zero
    EXPECT_GT(camera.PixelsPerUnit(), 0.0f);
}

} // namespace
} // namespace km
