// New tiles for a column segment enter at (x, y); `count` belongs to the drop.
#pragma once

namespace km {

struct SpawnPointData {
    SpawnPointData(int aX, int aY, int aCount) : x(aX), y(aY), count(aCount) {}
    int x;
    int y;
    int count;
    bool operator==(const SpawnPointData&) const = default;
};

} // namespace km
