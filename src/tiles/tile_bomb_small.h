// The small bomb: when destroyed it hits the 3 x 3 square around it after about 0.2 s, or,
// enlarged by a combination, also the outer ring of the 5 x 5 square without its corners
// after about 0.4 to 0.7 s. It leaves its own cell after 0.4 s.
#pragma once

#include "tiles/tile_plain.h"

namespace km {

class TileBombSmall : public TilePlain {
public:
    static constexpr float kLeaveSeconds = 0.4f;
    static constexpr float kInnerJitter = 0.1f;
    static constexpr float kOuterJitter = 0.3f;
    static constexpr float kOuterRememberSeconds = 0.01f;

    float bombSmallDelay = 0.2f;
    bool largeBomb = false;

    void Reset() override;
    void TileDestroy() override;
    void SetAdditionalSpritesDisplayOrder(int order) override;
    void BombSmallDestroy();
    // The outer ring: the tile in the cell now is hit after `delay` (its back tile if none).
    void DestroyOutsideBoundaryTile(Tile* tile, int x, int y, float delay);
};

} // namespace km
