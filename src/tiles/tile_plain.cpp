#include "tiles/tile_plain.h"

#include "board/board_art.h"
#include "engine/core/game_object.h"
#include "engine/render/sprite_renderer.h"

namespace km {

void TilePlain::Reset() {
    Tile::Reset();
    if (!gp_tile) {
        return;
    }
    // Coloured kinds have a picture per colour (with the gem's shape), so no tint.
    gp_tile->SetSprite(BoardArt::TileSprite(static_cast<int>(baseType), baseSubType));
}

} // namespace km
