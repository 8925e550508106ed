// A lock of 1 or 2 levels: the tile keeps matching by colour but can neither move nor be
// swapped; each hit takes one level.
#pragma once

#include "tiles/tile_addon_component.h"

namespace km {

class TileAddonLock : public TileAddonComponent {
public:
    TILE_ADDON_COMPONENT Kind() const override { return TILE_ADDON_COMPONENT::LOCK; }
    void Setup(Tile* aParent, int aLevel, int aSubtype, int displayOrder) override;
    bool TileDestroy() override;
    void PlayTouchEffect() override;

private:
    void RefreshSprite();
};

} // namespace km
