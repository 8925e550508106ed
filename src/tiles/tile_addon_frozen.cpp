/*
 * Ice that takes one level per hit: a hit that leaves some ice cracks it and swaps the picture,
 * while the last one also raises the crack event and removes the add-on.
 */
#include "tiles/tile_addon_frozen.h"

#include "board/board_art.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/sprite_tweens.h"
#include "foundation/tq_event_manager.h"
#include "tiles/tile.h"

namespace km {

void TileAddonFrozen::Setup(Tile* aParent, int aLevel, int aSubtype, int displayOrder) {
    TileAddonComponent::Setup(aParent, aLevel, aSubtype, displayOrder);
    RefreshSprite();
}

void TileAddonFrozen::RefreshSprite() {
    // At level 0 or below the picture stays as it was.
    if (gp_tile && level > 0) {
        gp_tile->SetSprite(level >= 2 ? BoardArt::kFrozen2 : BoardArt::kFrozen1);
    }
}

bool TileAddonFrozen::TileDestroy() {
    // Keeps the level from before the hit: at 2 the ice drops to 1, extends the chain by 0.2 s and
    // returns false; at 1 it extends it by 0.5 s and returns true.
    const int was = level;
    level -= 1;
    if (was <= 1) {
        SpawnEffect("Prefabs/Particles/PatFrozenDestroy", myParent);
        ExtendChainReset(0.5f);
        TQEventManager::TriggerEvent("eventCrackIce");
        ResetParentMovingFlag();
        RemoveSelf();
        return true;
    }
    SpawnEffect("Prefabs/Particles/PatFrozenCrack", myParent);
    ExtendChainReset(0.2f);
    RefreshSprite();
    ResetParentMovingFlag();
    return false;
}

void TileAddonFrozen::RefreshDisplayOrder(int displayOrder) {
    if (gp_tile) {
        gp_tile->sortingOrder = displayOrder;
    }
}

void TileAddonFrozen::PlayInitEffect() {
    if (gp_tile) {
        gp_tile->SetAlpha(0.0f);
        SpriteTweens::Fade(*gp_tile, 1.0f, 0.5f).SetLink(*gameObject());
    }
}

void TileAddonFrozen::ResetLevel() {
    // Ice that was set up at level 1 also comes back at 2.
    level = 2;
    RefreshSprite();
}

} // namespace km
