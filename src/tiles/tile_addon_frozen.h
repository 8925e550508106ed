// Ice of 1 or 2 levels: the tile still matches and, unless another add-on holds it, still
// falls, but the player cannot touch it.
#pragma once

#include "tiles/tile_addon_component.h"

namespace km {

class TileAddonFrozen : public TileAddonComponent {
public:
    TILE_ADDON_COMPONENT Kind() const override { return TILE_ADDON_COMPONENT::FROZEN; }
    void Setup(Tile* aParent, int aLevel, int aSubtype, int displayOrder) override;
    bool TileDestroy() override;
    void RefreshDisplayOrder(int displayOrder) override;
    void PlayInitEffect() override;
    void ResetLevel() override;

private:
    void RefreshSprite();
};

} // namespace km
