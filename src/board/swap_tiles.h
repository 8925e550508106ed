// One swap in progress: the tile on tileAIdx moves to tileBIdx and the other way round. After
// the movement starts, tileA and tileB again name the tiles that stand on their cells.
#pragma once

#include "engine/core/vector.h"

namespace km {

class Tile;

struct SwapTiles {
    SwapTiles(Tile* aTileA, Vector2 aTileAIdx, Tile* aTileB, Vector2 aTileBIdx)
        : tileA(aTileA), tileAIdx(aTileAIdx), tileB(aTileB), tileBIdx(aTileBIdx) {}
    // False for the automatic swap back.
    bool firstSwap = true;
    Tile* tileA;
    Vector2 tileAIdx;
    // Null when that layout cell is empty.
    Tile* tileB;
    Vector2 tileBIdx;
    int score = 0;
};

// How the last swap asked for ended (for tools and the bot).
enum class SWAP_RESULT : int {
    NONE = 0,
    REFUSED = 1, // not allowed: nothing changed
    PENDING = 2, // moving
    KEPT = 3,    // counted as a move
    UNDONE = 4,  // no match: swapped back
};

} // namespace km
