// A path through waypoints, straight or a Catmull-Rom curve that passes through every
// waypoint, sampled by arc length so a tween along it moves at an even speed.
#pragma once

#include "engine/core/vector.h"
#include "engine/tween/tween_types.h"

#include <vector>

namespace km {

class TweenPath {
public:
    // Segments sampled per section between two waypoints when measuring the curve.
    static constexpr int kDefaultResolution = 10;

    TweenPath() = default;
    // `points` includes the start; fewer than two points make a path that stays on the first.
    TweenPath(std::vector<Vector3> points, PathType type, int resolution = kDefaultResolution);

    // Point at `t` in [0, 1] along the curve's parameter: waypoint i sits at t = i / (n - 1).
    Vector3 PointAtParameter(float t) const;
    // Point at fraction `percent` of the path's length; 0 and 1 give the first and last
    // waypoint exactly.
    Vector3 PointAtPercent(float percent) const;
    float Length() const { return length; }
    const std::vector<Vector3>& points() const { return waypoints; }
    PathType type() const { return pathType; }

private:
    Vector3 SectionPoint(int section, float s) const;

    std::vector<Vector3> waypoints;
    PathType pathType = PathType::LINEAR;
    // Cumulative length at each sample; sample k sits at parameter k / (samples - 1).
    std::vector<float> lengths;
    float length = 0.0f;
};

} // namespace km
