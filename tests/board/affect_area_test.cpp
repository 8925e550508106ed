#include "board/affect_area.h"

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/render/sprite_renderer.h"

#include <gtest/gtest.h>

namespace km {
namespace {

constexpr float kStep = 1.0f / 60.0f;

void Frames(float seconds) {
    for (float t = 0.0f; t < seconds; t += kStep) {
        Application::RunFrame(kStep);
    }
}

// A hidden highlight leaves the frame's update walk; every Show brings it back, fades it out
// over the last 0.7 s and hides it again, however often it is shown.
TEST(AffectAreaShow, HidesAfterItsTimeAndComesBackAtEveryShow) {
    Application::ResetForTests();
    GameObject* cell = GameObject::Create("cell");
    auto* glow = GameObject::Create("glow", cell)->AddComponent<SpriteRenderer>();
    auto* area = cell->AddComponent<AffectArea>();
    Frames(0.1f);
    EXPECT_FALSE(glow->enabled());
    EXPECT_FALSE(area->enabled()) << "idle, it is off the update walk";

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        area->Show(1.0f);
        EXPECT_TRUE(area->enabled());
        EXPECT_TRUE(glow->enabled());
        Frames(0.2f);
        EXPECT_TRUE(area->showing);
        EXPECT_FLOAT_EQ(glow->color.a, 1.0f);
        Frames(0.5f);
        EXPECT_TRUE(area->showing);
        EXPECT_LT(glow->color.a, 1.0f) << "fading over the last 0.7 s";
        Frames(0.5f);
        EXPECT_FALSE(area->showing);
        EXPECT_FALSE(glow->enabled());
        Frames(0.1f);
        EXPECT_FALSE(area->enabled());
    }
    Application::ResetForTests();
}

} // namespace
} // namespace km
