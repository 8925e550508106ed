// A spider web: one hit removes it; while it lies on the tile, the tile cannot move.
#pragma once

#include "tiles/tile_addon_component.h"

namespace km {

class TileAddonBlockWeb : public TileAddonComponent {
public:
    TILE_ADDON_COMPONENT Kind() const override { return TILE_ADDON_COMPONENT::BLOCKWEB; }
    void Setup(Tile* aParent, int aLevel, int aSubtype, int displayOrder) override;
    bool TileDestroy() override;
    void RefreshDisplayOrder(int displayOrder) override;
};

} // namespace km
