/*
 * Replaces the hit tile with a BOMBSMALL in the same cell, which is read before RemoveTile because
 * AddTile needs it afterwards.
 */
#include "tiles/tile_bomb_inactive.h"

#include "board/game_layer.h"
#include "board/game_params.h"

namespace km {

void TileBombInactive::TileDestroy() {
    Room* layer = room();
    if (!layer) {
        return;
    }
    const Vector2 idx = CellIndex();
    layer->RemoveTile(this);
    if (idx.x >= 0.0f) {
        layer->AddTile(static_cast<int>(idx.x), static_cast<int>(idx.y), TILE_TYPE::BOMBSMALL,
                       GameParams::RandomSubType());
    }
}

} // namespace km
