// The vertical line bomb: when destroyed it leaves its cell after 0.4 s and hits its whole
// column, cell by cell outwards from itself (0.7 s for its neighbours, 0.1 s more per row).
#pragma once

#include "tiles/tile_plain.h"

namespace km {

class TileBombLineV : public TilePlain {
public:
    static constexpr float kCellDelay = 0.1f;
    static constexpr float kLeaveSeconds = 0.4f;

    void TileDestroy() override;
    void SetAdditionalSpritesDisplayOrder(int order) override;
    void BombLineDestroy();
};

} // namespace km
