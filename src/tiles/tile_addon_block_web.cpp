/*
 * Lays a web picture at a random tilt over the tile and, on its first hit, spawns the effect,
 * raises the crack event and removes itself.
 */
#include "tiles/tile_addon_block_web.h"

#include "board/board_art.h"
#include "effects/effect_support.h"
#include "engine/core/transform.h"
#include "engine/render/sprite_renderer.h"
#include "foundation/tq_event_manager.h"
#include "tiles/tile.h"

namespace km {

void TileAddonBlockWeb::Setup(Tile* aParent, int aLevel, int aSubtype, int displayOrder) {
    TileAddonComponent::Setup(aParent, aLevel, aSubtype, displayOrder);
    if (gp_tile) {
        gp_tile->SetSprite(BoardArt::kWeb);
        // A picture-only draw: the room plays the same with or without it.
        gp_tile->transform()->SetLocalRotationDegrees(EffectSupport::Draws().Range(-90.0f, 90.0f));
    }
}

// The level is never read, so a single hit uses the web up whatever level Setup was given.
bool TileAddonBlockWeb::TileDestroy() {
    SpawnEffect("Prefabs/Particles/PatBlockWebDestroy", myParent);
    TQEventManager::TriggerEvent("eventCrackSpiderWeb");
    RemoveSelf();
    return true;
}

// The base version does nothing; this one lets the web take a new drawing order after Setup.
void TileAddonBlockWeb::RefreshDisplayOrder(int displayOrder) {
    if (gp_tile) {
        gp_tile->sortingOrder = displayOrder;
    }
}

} // namespace km
