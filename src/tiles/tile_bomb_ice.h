// The ice bomb: a colourless, movable time bomb. It counts the player's moves from when it
// appeared; on the ninth it is armed and in that move's computer turn it freezes its four
// neighbours and melts away. Blasts destroy it first. A layout count-down N makes it go off on
// the N-th move instead, and the "infinite" count-down never.
#pragma once

#include "tiles/tile_plain.h"

namespace km {

class TileBombIce : public TilePlain {
public:
    static constexpr int maxDuration = 8;
    // `targetStep` of a bomb that never goes off.
    static constexpr int kNeverGoesOff = -1;
    // The layout's "infinite" count-down.
    static constexpr int kInfiniteCountDown = 9999;
    static constexpr float kFreezeDelay = 0.9f;
    static constexpr float kGrowSeconds = 1.0f;
    static constexpr float kGrowScale = 2.5f;
    static constexpr float kShrinkSeconds = 0.3f;
    static constexpr float kLeaveSeconds = 1.5f;

    // Moves counted since it appeared (0..8; kNeverGoesOff for a bomb that waits for ever).
    int targetStep = 0;
    bool activated = false;

    void Reset() override;
    // Counts one successful player move; arms the bomb on the move after the eighth.
    bool ExecuteStep(int step);
    // The computer's turn: an armed bomb freezes its neighbours and leaves; true when it did.
    bool Play();
    // A layout count-down: go off on the `value`-th move from now (kInfiniteCountDown: never).
    // `movesMade` is not needed: the count starts now.
    void UpdateCountDown(int value, int movesMade);
    bool IsActivated() const { return activated; }
    static bool CanFrozenTile(const Tile* aTile);
    void TileDestroy() override;

private:
    void UpdateGlow();
};

} // namespace km
