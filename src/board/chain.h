// One group of tiles destroyed together: a straight line, an L or T of two crossing lines, or
// a 2 x 2 square. Tiles keep the order in which detection added them.
#pragma once

#include "board/game_constants.h"

#include <vector>

namespace km {

class Tile;

struct Chain {
    std::vector<Tile*> tiles;
    Tile* tileFirst = nullptr;
    Tile* tileLast = nullptr;
    Tile* tileIntersect = nullptr;
    // L and T: tile count of the longer line; 0 otherwise.
    int maxHVCount = 0;
    CHAIN_TYPE chainType = CHAIN_TYPE::Horizontal;
    // Working mark of the detection; false in every final result.
    bool toBeRemoved = false;

    void AddTile(Tile* aTile) {
        if (tiles.empty()) {
            tileFirst = aTile;
        }
        tiles.push_back(aTile);
        tileLast = aTile;
    }
    bool Contains(const Tile* aTile) const {
        for (const Tile* t : tiles) {
            if (t == aTile) {
                return true;
            }
        }
        return false;
    }
};

} // namespace km
