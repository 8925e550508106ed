// The horizontal line bomb: when destroyed it hits its whole row, cell by cell outwards from
// itself (0.7 s for its neighbours' column, 0.1 s more per column), and holds its own cell
// until 0.8 s after its last tile hit. Otherwise a tile of its colour like any other.
#pragma once

#include "tiles/tile_plain.h"

namespace km {

class TileBombLineH : public TilePlain {
public:
    static constexpr float kCellDelay = 0.1f;
    static constexpr float kHideSeconds = 0.4f;

    void TileDestroy() override;
    void SetAdditionalSpritesDisplayOrder(int order) override;
    // Takes the bomb tile itself off the board after `delay`.
    void BombLineDestroyWithExtraDelay(float delay);
    void BombLineDestroy();
};

// Hits one blast cell: its tile with BYBOMB after `delay`, else the cell's back tile.
void HitCellByBomb(Room* room, int x, int y, float delay);

} // namespace km
