// The coin: destroyed on the board (matched, hit beside a match, blasted) it is collected and
// flies to the coin counter; at the bottom of its column it is missed and falls out.
#pragma once

#include "tiles/tile_plain.h"

namespace km {

class TileCoin : public TilePlain {
public:
    static constexpr float kFlightCellsPerSecond = 10.0f;
    static constexpr float kMissSlideSeconds = 1.0f;

    void TileDestroy() override;
    void ReachBottom() override;

private:
    void CallAniCB_Destroy();
    void UpdateLevelCoin();
};

} // namespace km
