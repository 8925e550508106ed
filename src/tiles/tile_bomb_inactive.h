// A dormant bomb placed by the level: immovable, hit by neighbouring matches and blasts; hit,
// it turns into a small bomb of a random colour (no blast of its own).
#pragma once

#include "tiles/tile_plain.h"

namespace km {

class TileBombInactive : public TilePlain {
public:
    void TileDestroy() override;
};

} // namespace km
