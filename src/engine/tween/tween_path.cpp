/*
 * Turns a list of waypoints into a curve that can be read by share of distance. The constructor
 * walks the curve once in small equal steps of the parameter and stores the running length at each
 * step. PointAtPercent searches that table for the distance wanted, converts it to a parameter and
 * lets PointAtParameter choose the section that SectionPoint evaluates.
 */
#include "engine/tween/tween_path.h"

#include <algorithm>
#include <cmath>

namespace km {

TweenPath::TweenPath(std::vector<Vector3> points, PathType type, int resolution)
    : waypoints(std::move(points)), pathType(type) {
    const int sections = static_cast<int>(waypoints.size()) - 1;
    // With no section to measure, the table stays empty and the length 0, which PointAtPercent
    // checks before it indexes the table.
    if (sections < 1) {
        return;
    }
    // A straight section needs just one sample, since length grows evenly along it. Four waypoints
    // give 4 samples when linear, 31 on a curve at resolution 10.
    const int perSection = pathType == PathType::LINEAR ? 1 : std::max(resolution, 1);
    const int samples = sections * perSection + 1;
    lengths.resize(static_cast<std::size_t>(samples));
    lengths[0] = 0.0f;
    Vector3 previous = waypoints.front();
    for (int k = 1; k < samples; ++k) {
        // Works on a half-built object because PointAtParameter reads the waypoints and type, not
        // the length table.
        const Vector3 p = PointAtParameter(static_cast<float>(k) / static_cast<float>(samples - 1));
        lengths[static_cast<std::size_t>(k)] =
            lengths[static_cast<std::size_t>(k - 1)] + Vector3::Distance(previous, p);
        previous = p;
    }
    length = lengths.back();
}

Vector3 TweenPath::SectionPoint(int section, float s) const {
    const int last = static_cast<int>(waypoints.size()) - 1;
    const Vector3& p1 = waypoints[static_cast<std::size_t>(section)];
    const Vector3& p2 = waypoints[static_cast<std::size_t>(section + 1)];
    if (pathType == PathType::LINEAR) {
        return p1 + (p2 - p1) * s;
    }
    // The ends get mirrored control points, so the curve leaves and enters along its chords.
    const Vector3 p0 = section > 0 ? waypoints[static_cast<std::size_t>(section - 1)] : p1 * 2.0f - p2;
    const Vector3 p3 = section + 1 < last ? waypoints[static_cast<std::size_t>(section + 2)] : p2 * 2.0f - p1;
    const float s2 = s * s;
    const float s3 = s2 * s;
    return (p1 * 2.0f + (p2 - p0) * s + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * s2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * s3) *
           0.5f;
}

Vector3 TweenPath::PointAtParameter(float t) const {
    if (waypoints.empty()) {
        return {};
    }
    const int sections = static_cast<int>(waypoints.size()) - 1;
    // Written as a negated test so that NaN also lands on the first waypoint.
    if (sections < 1 || !(t > 0.0f)) {
        return waypoints.front();
    }
    if (t >= 1.0f) {
        return waypoints.back();
    }
    const float scaled = t * static_cast<float>(sections);
    // Rounding can lift a `t` just below 1 to the section count; the cap keeps section + 1 a valid
    // index.
    const int section = std::min(static_cast<int>(scaled), sections - 1);
    const float s = scaled - static_cast<float>(section);
    if (s == 0.0f) {
        return waypoints[static_cast<std::size_t>(section)];
    }
    return SectionPoint(section, s);
}

Vector3 TweenPath::PointAtPercent(float percent) const {
    if (waypoints.empty()) {
        return {};
    }
    if (!(percent > 0.0f) || length <= 0.0f) {
        return waypoints.front();
    }
    if (percent >= 1.0f) {
        return waypoints.back();
    }
    const float wanted = percent * length;
    // Finds the first sample at or beyond the distance. Linear points at x = 0, 1, 4 give lengths
    // 0, 1, 4; half way wants 2, so k = 2, frac = 1/3, the parameter is 2/3 and the point is x =
    // 2.
    const auto it = std::lower_bound(lengths.begin(), lengths.end(), wanted);
    const std::size_t k = static_cast<std::size_t>(std::max<std::ptrdiff_t>(it - lengths.begin(), 1));
    const float l0 = lengths[k - 1];
    const float l1 = lengths[k];
    const float frac = l1 > l0 ? (wanted - l0) / (l1 - l0) : 0.0f;
    const float samplesMinusOne = static_cast<float>(lengths.size() - 1);
    return PointAtParameter((static_cast<float>(k - 1) + frac) / samplesMinusOne);
}

} // namespace km
