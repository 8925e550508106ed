// A stone of 1 to 3 levels that hides the tile completely: the tile neither moves nor matches
// (its colour reads -1) until the last level is broken.
#pragma once

#include "tiles/tile_addon_component.h"

namespace km {

class TileAddonBlock : public TileAddonComponent {
public:
    TILE_ADDON_COMPONENT Kind() const override { return TILE_ADDON_COMPONENT::BLOCK; }
    void Setup(Tile* aParent, int aLevel, int aSubtype, int displayOrder) override;
    bool TileDestroy() override;

private:
    void RefreshSprite();
};

} // namespace km
