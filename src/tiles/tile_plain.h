// A tile kind that plays by the base rules alone for now (bombs, coins, obstacles, special
// tiles): it shows its kind's picture in its colour.
#pragma once

#include "tiles/tile.h"

namespace km {

class TilePlain : public Tile {
public:
    void Reset() override;
};

} // namespace km
