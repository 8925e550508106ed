/*
 * Shows a stone for the level it has left and wears it down hit by hit: each hit lowers the level,
 * redraws and clears the tile's busy flag, and the last one also removes the add-on.
 */
#include "tiles/tile_addon_block.h"

#include "board/board_art.h"
#include "engine/render/sprite_renderer.h"
#include "tiles/tile.h"

#include <string>

namespace km {

void TileAddonBlock::Setup(Tile* aParent, int aLevel, int aSubtype, int displayOrder) {
    TileAddonComponent::Setup(aParent, aLevel, aSubtype, displayOrder);
    RefreshSprite();
}

void TileAddonBlock::RefreshSprite() {
    if (!gp_tile) {
        return;
    }
    if (level <= 0) {
        gp_tile->SetAlpha(0.0f);
        return;
    }
    gp_tile->SetSprite(BoardArt::BlockSprite(level));
}

bool TileAddonBlock::TileDestroy() {
    // The name is built before the level drops: a hit at level 3 spawns PatBlock3Destroy, then
    // leaves level 2 and returns false.
    const std::string effect = "Prefabs/Particles/PatBlock" + std::to_string(level) + "Destroy";
    SpawnEffect(effect.c_str(), myParent);
    level -= 1;
    RefreshSprite();
    ExtendChainReset(0.2f);
    ResetParentMovingFlag();
    if (level <= 0) {
        if (gp_tile) {
            gp_tile->sortingOrder += 10;
        }
        RemoveSelf();
        return true;
    }
    return false;
}

} // namespace km
