// The room's key: never destroyed (a hit leaves it in place); at the bottom of its column it
// is acquired and slides out of the board.
#pragma once

#include "tiles/tile_plain.h"

namespace km {

class TileKey : public TilePlain {
public:
    static constexpr float kSlideSeconds = 1.0f;

    void TileDestroy() override;
    void ReachBottom() override;
};

} // namespace km
