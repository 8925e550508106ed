// The plain coloured gem: its picture follows its colour (1..6, or the crackable look for 99).
#pragma once

#include "tiles/tile.h"

namespace km {

class TileNormal : public Tile {
public:
    void Reset() override;
    void TileDestroy() override;
};

} // namespace km
