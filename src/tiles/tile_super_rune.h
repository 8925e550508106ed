// The rune stone: a colourless stone that falls with the drops and cannot be swapped, matched or
// destroyed; at the bottom of its column it leaves the board and gives the room three coins.
#pragma once

#include "tiles/tile_plain.h"

namespace km {

class GameObject;

class TileSuperRune : public TilePlain {
public:
    static constexpr int shootTarget = 3;
    static constexpr int kBottomOrderLift = 10000;
    static constexpr float kLeaveSeconds = 1.0f;
    static constexpr float kCoinInterval = 0.1f;

    GameObject* dustPS = nullptr;

    void Reset() override;
    void TileDestroy() override;
    void ReachBottom() override;
    void Ani_TileDropped() override;
    int GetTotalStarShoot() const { return shootTarget; }
    void AcquireCoins();
    void UpdateLevelCoin();
};

} // namespace km
