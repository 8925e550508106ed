#include "tiles/tile_normal.h"

#include "board/board_art.h"
#include "board/game_layer.h"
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
    // A tile taken by a blast or beside a match scores on its own; a matched one scores with
    // its chain.
    if (deleteEffect == TILE_DELETE_EFFECT::BYBOMB || deleteEffect == TILE_DELETE_EFFECT::BYCOLORBOMB ||
        deleteEffect == TILE_DELETE_EFFECT::BYSOURROUND) {
        if (Room* layer = room()) {
            layer->PopupScore(GameConstants::kTileScore, CellIndex(), currentSubType, 0, 0);
        }
    }
    BaseTileDestroy();
}

} // namespace km
