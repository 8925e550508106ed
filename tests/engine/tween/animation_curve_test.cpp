#include "engine/tween/animation_curve.h"

#include <gtest/gtest.h>

#include <limits>

namespace km {
namespace {

TEST(AnimationCurve, EvaluatesBetweenAndOutsideKeys) {
    const AnimationCurve linear = AnimationCurve::Linear(0.0f, 0.0f, 2.0f, 4.0f);
    const AnimationCurve smooth = AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    struct Case {
        const AnimationCurve* curve;
        float time;
        float expected;
    };
    const Case cases[] = {
        {&linear, 0.5f, 1.0f},  {&linear, 1.0f, 2.0f},      {&linear, 2.0f, 4.0f},
        {&linear, -1.0f, 0.0f}, // held at the first value
        {&linear, 9.0f, 4.0f},  // and at the last
        {&smooth, 0.5f, 0.5f},  {&smooth, 0.25f, 0.15625f}, {&smooth, 0.75f, 0.84375f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.curve->Evaluate(c.time), c.expected, 1e-5f) << "at " << c.time;
    }
    EXPECT_EQ(AnimationCurve{}.Evaluate(0.3f), 0.0f);
}

TEST(AnimationCurve, PassesThroughKeysAndHonoursTangents) {
    // A drop curve: overshoots the end (tangent) before settling.
    AnimationCurve curve{{0.0f, 0.0f, 0.0f, 0.0f}, {0.7f, 1.1f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}};
    EXPECT_FLOAT_EQ(curve.Evaluate(0.7f), 1.1f);
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 1.0f);
    EXPECT_GT(curve.Evaluate(0.8f), 1.0f);

    // A steep out tangent lifts the start of the segment above the straight line.
    AnimationCurve steep{{0.0f, 0.0f, 0.0f, 3.0f}, {1.0f, 1.0f, 0.0f, 0.0f}};
    EXPECT_GT(steep.Evaluate(0.2f), 0.3f);

    // An infinite tangent holds the value until the next key.
    const float inf = std::numeric_limits<float>::infinity();
    AnimationCurve step{{0.0f, 0.0f, 0.0f, inf}, {1.0f, 1.0f, inf, 0.0f}};
    EXPECT_EQ(step.Evaluate(0.99f), 0.0f);
    EXPECT_EQ(step.Evaluate(1.0f), 1.0f);
}

TEST(AnimationCurve, KeysStaySortedAndNormalizedEvaluationSpansTheRange) {
    AnimationCurve curve;
    curve.AddKey(4.0f, 10.0f);
    curve.AddKey(2.0f, 0.0f);
    curve.AddKey(3.0f, 3.0f);
    curve.AddKey(3.0f, 5.0f); // same time replaces
    ASSERT_EQ(curve.keys().size(), 3u);
    EXPECT_EQ(curve.keys()[0].time, 2.0f);
    EXPECT_EQ(curve.keys()[1].value, 5.0f);
    EXPECT_EQ(curve.StartTime(), 2.0f);
    EXPECT_EQ(curve.EndTime(), 4.0f);
    EXPECT_EQ(curve.EvaluateNormalized(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(curve.EvaluateNormalized(0.5f), 5.0f);
    EXPECT_EQ(curve.EvaluateNormalized(1.0f), 10.0f);
}

} // namespace
} // namespace km
