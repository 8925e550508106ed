#include "engine/tween/tween_path.h"

#include <gtest/gtest.h>

namespace km {
namespace {

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(TweenPath, CatmullRomPassesThroughEveryWaypoint) {
    const std::vector<Vector3> points{{0, 0, 0}, {2, 3, 0}, {5, 1, 0}, {6, 6, 1}, {1, 4, 0}};
    const TweenPath path(points, PathType::CATMULL_ROM);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(points.size() - 1);
        ExpectNear(path.PointAtParameter(t), points[i]);
    }
    // The ends are exact by length too.
    EXPECT_EQ(path.PointAtPercent(0.0f), points.front());
    EXPECT_EQ(path.PointAtPercent(1.0f), points.back());
    // A curve through them is longer than the straight chords.
    const TweenPath straight(points, PathType::LINEAR);
    EXPECT_GT(path.Length(), straight.Length());
    // Between waypoints the curve leaves the chord.
    const Vector3 mid = path.PointAtParameter(0.125f);
    EXPECT_GT(Vector3::Distance(mid, (points[0] + points[1]) * 0.5f), 0.01f);
}

TEST(TweenPath, MovesAtEvenSpeedAlongItsLength) {
    // Unevenly spaced waypoints on one line: half the length is at x = 5 whatever the spacing.
    const TweenPath line({{0, 0, 0}, {1, 0, 0}, {10, 0, 0}}, PathType::LINEAR);
    EXPECT_FLOAT_EQ(line.Length(), 10.0f);
    ExpectNear(line.PointAtPercent(0.5f), {5, 0, 0});
    ExpectNear(line.PointAtPercent(0.05f), {0.5f, 0, 0});

    // A Catmull-Rom bend: equal fractions of the length give equal arc steps.
    const TweenPath curve({{0, 0, 0}, {1, 2, 0}, {4, 0, 0}}, PathType::CATMULL_ROM, 10);
    const int steps = 20;
    float first = Vector3::Distance(curve.PointAtPercent(0.0f), curve.PointAtPercent(1.0f / steps));
    for (int i = 1; i < steps; ++i) {
        const float d = Vector3::Distance(curve.PointAtPercent(static_cast<float>(i) / steps),
                                          curve.PointAtPercent(static_cast<float>(i + 1) / steps));
        EXPECT_NEAR(d, first, first * 0.05f) << "step " << i;
    }
}

TEST(TweenPath, DegeneratePathsStayPut) {
    const TweenPath single({{3, 4, 0}}, PathType::CATMULL_ROM);
    EXPECT_EQ(single.PointAtPercent(0.5f), Vector3(3, 4, 0));
    EXPECT_EQ(single.Length(), 0.0f);
    const TweenPath empty({}, PathType::LINEAR);
    EXPECT_EQ(empty.PointAtPercent(0.5f), Vector3{});
}

} // namespace
} // namespace km
