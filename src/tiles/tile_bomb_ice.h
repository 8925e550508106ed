// An ice bomb: it goes off at a given move of the room (the count-down is in moves).
#pragma once

#include "tiles/tile.h"

namespace km {

class TileBombIce : public Tile {
public:
    // The move number at which it goes off; 0 = no count-down set.
    int targetStep = 0;

    void Reset() override;
    // `value` moves from `movesMade`.
    void UpdateCountDown(int value, int movesMade) { targetStep = value + movesMade; }
};

} // namespace km
