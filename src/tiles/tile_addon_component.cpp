/*
 * Holds what the add-on kinds share: binding to a tile, finding the picture, and the helpers their
 * TileDestroy calls to spawn effects, extend the chain countdown, clear the tile's busy flag and
 * remove the add-on. Setup has to come first, since it sets the parent these helpers work on.
 */
#include "tiles/tile_addon_component.h"

#include "board/board_effects.h"
#include "board/game_layer.h"
#include "engine/core/game_object.h"
#include "engine/render/sprite_renderer.h"
#include "tiles/tile.h"

namespace km {

void TileAddonComponent::OnAddonCreated() {
    // Without this child gp_tile stays null, and the add-on works without a picture.
    if (Transform* t = transform()->Find("OffsetPt/gp_tile")) {
        gp_tile = t->gameObject()->GetComponent<SpriteRenderer>();
    }
}

void TileAddonComponent::Setup(Tile* aParent, int aLevel, int aSubtype, int displayOrder) {
    myParent = aParent;
    level = aLevel;
    subtype = aSubtype;
    if (!gp_tile) {
        OnAddonCreated();
    }
    if (gp_tile) {
        gp_tile->sortingOrder = displayOrder;
    }
}

void TileAddonComponent::ResetParentMovingFlag() {
    if (myParent) {
        myParent->moving = false;
    }
}

void TileAddonComponent::ExtendChainReset(float seconds) const {
    // Does nothing without a parent or once the tile's room is no longer open.
    if (Room* layer = myParent ? myParent->room() : nullptr) {
        layer->UpdateChainResetTime(seconds);
    }
}

void TileAddonComponent::SpawnEffect(const char* resourcePath, const Tile* tile) {
    if (tile) {
        BoardEffects::Spawn(resourcePath, tile->transform()->position());
    }
}

void TileAddonComponent::RemoveSelf() {
    gameObject()->SetActive(false);
    GameObject::Destroy(gameObject());
}

} // namespace km
