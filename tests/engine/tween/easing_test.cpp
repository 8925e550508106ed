#include "engine/tween/easing.h"

#include <gtest/gtest.h>

namespace km {
namespace {

TEST(Easing, EveryEaseStartsAtZeroAndEndsAtOne) {
    for (int i = 0; i < kEaseCount; ++i) {
        const Ease ease = static_cast<Ease>(i);
        SCOPED_TRACE(Easing::Name(ease));
        EXPECT_EQ(Easing::Evaluate(ease, 0.0f), 0.0f);
        EXPECT_EQ(Easing::Evaluate(ease, 1.0f), 1.0f);
        // Outside [0, 1] time is clamped.
        EXPECT_EQ(Easing::Evaluate(ease, -0.5f), 0.0f);
        EXPECT_EQ(Easing::Evaluate(ease, 1.5f), 1.0f);
        // Close to the ends the curve is close to its end values (no jump at the pinned ends),
        // Elastic excepted, whose last swings are a few per cent.
        if (ease != Ease::IN_ELASTIC && ease != Ease::OUT_ELASTIC && ease != Ease::IN_OUT_ELASTIC) {
            EXPECT_NEAR(Easing::Evaluate(ease, 1e-6f), 0.0f, 0.01f);
            EXPECT_NEAR(Easing::Evaluate(ease, 1.0f - 1e-6f), 1.0f, 0.01f);
        }
    }
    EXPECT_STREQ(Easing::Name(Ease::IN_OUT_BOUNCE), "IN_OUT_BOUNCE");
}

TEST(Easing, KnownValues) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    const Case cases[] = {
        {Ease::LINEAR, 0.25f, 0.25f},           {Ease::IN_QUAD, 0.5f, 0.25f},
        {Ease::OUT_QUAD, 0.5f, 0.75f},          {Ease::IN_CUBIC, 0.5f, 0.125f},
        {Ease::OUT_CUBIC, 0.5f, 0.875f},        {Ease::IN_QUART, 0.5f, 0.0625f},
        {Ease::IN_QUINT, 0.5f, 0.03125f},       {Ease::IN_SINE, 0.5f, 0.29289f},
        {Ease::OUT_SINE, 0.5f, 0.70711f},       {Ease::IN_EXPO, 0.5f, 0.03125f},
        {Ease::OUT_BOUNCE, 1.0f / 2.75f, 1.0f}, {Ease::IN_BACK, 0.5f, -0.08770f},
        {Ease::OUT_CIRC, 0.5f, 0.86603f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Easing::Name(c.ease));
        EXPECT_NEAR(Easing::Evaluate(c.ease, c.t), c.expected, 1e-4f);
    }
    // The symmetric InOut eases pass the middle at one half.
    for (Ease ease : {Ease::IN_OUT_SINE, Ease::IN_OUT_QUAD, Ease::IN_OUT_CUBIC, Ease::IN_OUT_QUART,
                      Ease::IN_OUT_QUINT, Ease::IN_OUT_EXPO, Ease::IN_OUT_CIRC, Ease::IN_OUT_BACK,
                      Ease::IN_OUT_BOUNCE, Ease::IN_OUT_ELASTIC}) {
        SCOPED_TRACE(Easing::Name(ease));
        EXPECT_NEAR(Easing::Evaluate(ease, 0.5f), 0.5f, 1e-4f);
    }
}

TEST(Easing, BackAndElasticOvershoot) {
    float maxOutBack = 0.0f;
    float minInBack = 0.0f;
    float maxOutElastic = 0.0f;
    for (int i = 1; i < 100; ++i) {
        const float t = static_cast<float>(i) / 100.0f;
        maxOutBack = std::max(maxOutBack, Easing::Evaluate(Ease::OUT_BACK, t));
        minInBack = std::min(minInBack, Easing::Evaluate(Ease::IN_BACK, t));
        maxOutElastic = std::max(maxOutElastic, Easing::Evaluate(Ease::OUT_ELASTIC, t));
    }
    // About 10 % past the ends, which the dialog zoom relies on for its slight overshoot.
    EXPECT_NEAR(maxOutBack, 1.1f, 0.01f);
    EXPECT_NEAR(minInBack, -0.1f, 0.01f);
    EXPECT_GT(maxOutElastic, 1.2f);
}

} // namespace
} // namespace km
