// The coin jar: an immovable obstacle; each hit turns one normal tile far enough from the
// bottom into a coin, three times, and then the jar leaves the board.
#pragma once

#include "engine/core/vector.h"
#include "tiles/tile_plain.h"

#include <vector>

namespace km {

class TileGenCoinJar : public TilePlain {
public:
    static constexpr float kNextHitSeconds = 2.0f / 3.0f;
    static constexpr float kLeaveSeconds = 7.0f / 6.0f;
    static constexpr float kFailedHitSeconds = 7.0f / 12.0f;
    // Tiles with this many idle tiles below them, or fewer, are too near the bottom.
    static constexpr int kMinDistanceToBottom = 5;

    int lifetime = 3;
    int shootNumOfBlockCrackable = 1;
    int generatedCount = 0;
    int level = 0;
    float movementDuration = 0.15f;
    std::vector<Vector2> pendingBlockCrackable;
    Vector2 idx{-1.0f, -1.0f};

    void Reset() override;
    void TileDestroy() override;
    int GetTotalStarShoot() const { return lifetime * shootNumOfBlockCrackable; }
    bool GenerateBlockCrackable();
    int CheckDistanceToBottom(int x, int y) const;

private:
    void ShootToTarget(Vector2 cell);
    void ChangeToBlockCrackable();
};

} // namespace km
