// The ladybug: a movable tile of a colour that walks one cell per player move (the board's
// computer turn), webbing every tile it passes, and leaves the board through an open edge. It
// matches like a gem; matched or blasted it falls off the board.
#pragma once

#include "tiles/tile_plain.h"

namespace km {

class TileLadyBug : public TilePlain {
public:
    // Sprite turn per facing (0 right, 1 left, 2 up, 3 down), degrees.
    static constexpr float kFacingDegrees[4] = {270.0f, 90.0f, 0.0f, 180.0f};
    static constexpr float kFallSeconds = 1.0f;

    bool activated = false;

    int facingDirection() const { return facing; }
    void SetFacingDirection(int value);

    void Reset() override;
    void TileDestroy() override;
    void PlayMoveAnimation();
    // Walks to `targetPt` (off the board or into a gap) and leaves the board there.
    void ReachBoundary(Vector2 targetPt);
    void TileDestroyCompleted();

private:
    int facing = 0;
};

} // namespace km
