// One possible move found by the move search: the tile on fromIdx moves to toIdx.
#pragma once

#include "engine/core/vector.h"

namespace km {

struct HintTiles {
    HintTiles(Vector2 aFromIdx, Vector2 aToIdx, int aScore, int aSubType, int aLeft, int aRight, int aUp,
              int aDown)
        : fromIdx(aFromIdx), toIdx(aToIdx), score(aScore), subType(aSubType), left(aLeft), right(aRight),
          up(aUp), down(aDown) {}
    Vector2 fromIdx;
    Vector2 toIdx;
    int score;
    // -1 for bomb swaps.
    int subType;
    int left;
    int right;
    int up;
    int down;
    // 0, or 1..4: the square of squareDirections (row + 1) the move completes.
    int squareBomb = 0;
};

} // namespace km
