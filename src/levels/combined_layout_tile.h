// One cell of a decoded room layout: the tile kind, its colour and what covers or lies under it.
// A fresh cell is all zero (a hole).
#pragma once

namespace km {

struct CombinedLayoutTile {
    int type = 0;          // TILE_TYPE; 0 = no tile, the cell is a hole
    int subType = 0;       // colour 1..6; 0 = random colour; -1 = no colour; 10 = coin
    int backTileLevel = 0; // 0 none, 1 or 2 = strength of the back tile
    bool goldenBackTile = false;
    int lockLevel = 0;     // 0..2
    int blockLevel = 0;    // 0..3
    int blockWebLevel = 0; // 0 or 1
    int frozenLevel = 0;   // 0..2
    int numberValue = 0;   // ice bomb count-down: 0, 1..9 or 9999

    bool operator==(const CombinedLayoutTile&) const = default;
};

} // namespace km
