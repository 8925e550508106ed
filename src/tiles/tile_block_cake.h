// One quarter of a 2 x 2 cake. The bottom-left quarter controls the cake; set-up groups the
// quarters (GameLayer::RebuildCakePosition).
#pragma once

#include "tiles/tile.h"

namespace km {

enum class CAKE_POSITION : int {
    NOT_DEFINED = 0,
    BOTTOM_LEFT = 1,
    BOTTOM_RIGHT = 2,
    TOP_LEFT = 3,
    TOP_RIGHT = 4,
};

class TileBlockCake : public Tile {
public:
    // Lasers still on in this quarter: bit 1 cleared by a match above or below, bit 2 beside.
    static constexpr int kFullLevel = 3;

    TileBlockCake* controllerBlockCake = nullptr;
    int matchTileDir = 0;
    int level = kFullLevel;
    CAKE_POSITION position = CAKE_POSITION::NOT_DEFINED;

    void Reset() override;
};

} // namespace km
