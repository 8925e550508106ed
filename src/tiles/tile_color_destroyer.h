// The colour destroyer: an immovable, indestructible tile of a colour. Each time it is matched
// it fires a light beam at the best target on the board (the random bomb's priorities), at most
// once every two seconds; blasts do not hurt it.
#pragma once

#include "engine/core/vector.h"
#include "tiles/tile_plain.h"

namespace km {

class TileColorDestroyer : public TilePlain {
public:
    static constexpr float kCoolingDownSeconds = 2.0f;
    static constexpr float durationMove = 0.5f;
    static constexpr float kHitExtraDelay = 0.8f;

    bool coolingDown = false;

    void Reset() override;
    void TileDestroy() override;
    void PerformBombRandomTarget(Vector2 checkPt);
    void ResetCoolingDownFlag() { coolingDown = false; }
};

} // namespace km
