// An obstacle laid over a tile (lock, block, web, ice): it sits on its own child object of the
// tile, has a level of remaining hits and takes the tile's hits until it is used up. The kinds
// derive from it; the tile reaches them through its add-on slots.
#pragma once

#include "board/game_constants.h"
#include "engine/core/component.h"

#include <cstdint>

namespace km {

class SpriteRenderer;
class Tile;

class TileAddonComponent : public Component {
public:
    Tile* myParent = nullptr;
    std::int32_t level = 0;
    std::int32_t subtype = -1;
    SpriteRenderer* gp_tile = nullptr;

    virtual TILE_ADDON_COMPONENT Kind() const = 0;

    virtual void OnAddonCreated();
    virtual void PlayInitEffect() {}
    virtual void PlayTouchEffect() {}
    virtual void RefreshDisplayOrder(int /*displayOrder*/) {}
    virtual void Setup(Tile* aParent, int aLevel, int aSubtype, int displayOrder);
    // True when the add-on is used up by this hit (it then removes its own object).
    virtual bool TileDestroy() { return true; }
    virtual void ResetLevel() {}

    int GetLevel() const { return level; }
    void ResetParentMovingFlag();

protected:
    // Extends the board's chain-reset countdown, when a board is running.
    void ExtendChainReset(float seconds) const;
    static void SpawnEffect(const char* resourcePath, const Tile* tile);
    void RemoveSelf();
};

} // namespace km
