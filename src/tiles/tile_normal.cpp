#include "tiles/tile_normal.h"

#include "board/board_art.h"
#include "engine/render/sprite_renderer.h"

namespace km {

void TileNormal::Reset() {
    Tile::Reset();
    if (gp_tile) {
        gp_tile->SetSprite(BoardArt::NormalTileSprite(currentSubType));
    }
    if (gp_tileHL) {
        gp_tileHL->SetSprite(BoardArt::kTileShine);
    }
}

void TileNormal::TileDestroy() {
    // The score pop of surround and blast hits comes with scoring; the destroy is shared.
    BaseTileDestroy();
}

} // namespace km
