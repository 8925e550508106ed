#include "tiles/tile_block_cake.h"

namespace km {

void TileBlockCake::Reset() {
    Tile::Reset();
    controllerBlockCake = nullptr;
    matchTileDir = 0;
    level = kFullLevel;
    position = CAKE_POSITION::NOT_DEFINED;
}

} // namespace km
