#include "tiles/tile_bomb_ice.h"

namespace km {

void TileBombIce::Reset() {
    Tile::Reset();
    targetStep = 0;
}

} // namespace km
