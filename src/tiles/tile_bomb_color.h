// The colour bomb: when destroyed it strikes every resting tile of one colour (or every coin),
// one after another along a chain of lightning rays, 0.3 s after the blast and 0.1 s apart. Its
// target is the swapped tile's colour, or a colour drawn when something else destroys it.
#pragma once

#include "tiles/tile_plain.h"

namespace km {

class TileBombColor : public TilePlain {
public:
    // From the blast to the first hit, and from the last ray to the end of the dark screen.
    static constexpr float kFirstHitDelay = 0.3f;
    static constexpr float kShadowExtraSeconds = 1.1f;

    TILE_TYPE targetType = TILE_TYPE::NORMAL;
    int targetSubType = -1;
    float showExpandingRayDelay = 0.1f;

    void Reset() override;
    void TileDestroy() override;
    // One ray from `orgPos` to `newPos` (board positions) after `delay` seconds.
    void AddExpandingRay(Vector3 orgPos, Vector3 newPos, float delay);
};

} // namespace km
