// An axis-aligned rectangle: (x, y) is the minimum corner, width and height are >= 0 for a
// proper rectangle. Used for screen areas, sprite frames in the atlas and hit tests.
#pragma once

#include "engine/core/vector.h"

#include <algorithm>

namespace km {

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float xMinValue, float yMinValue, float w, float h)
        : x(xMinValue), y(yMinValue), width(w), height(h) {}
    static constexpr Rect MinMax(float xMin, float yMin, float xMax, float yMax) {
        return {xMin, yMin, xMax - xMin, yMax - yMin};
    }

    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 position() const { return {x, y}; }
    constexpr Vector2 size() const { return {width, height}; }
    constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr bool operator==(const Rect&) const = default;

    // Inclusive of the minimum edges, exclusive of the maximum ones, so tiled rects never
    // both claim a point.
    constexpr bool Contains(Vector2 p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
    constexpr bool Overlaps(const Rect& o) const {
        return o.x < xMax() && o.xMax() > x && o.y < yMax() && o.yMax() > y;
    }
    // The common part; an empty rect (zero size) when they do not overlap.
    constexpr Rect Intersection(const Rect& o) const {
        const float x0 = std::max(x, o.x);
        const float y0 = std::max(y, o.y);
        const float x1 = std::min(xMax(), o.xMax());
        const float y1 = std::min(yMax(), o.yMax());
        return (x1 > x0 && y1 > y0) ? MinMax(x0, y0, x1, y1) : Rect{};
    }
};

} // namespace km
