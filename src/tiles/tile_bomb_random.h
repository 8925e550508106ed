// The random (seeker) bomb: when destroyed it shoots once at the cell its priority list picks
// (ice bombs first, plain gems without a back tile last) and strikes it 1.2 s after the shot
// lands. Cells already picked in this destroy pass are shared by every random bomb, so several
// shots spread over different cells.
#pragma once

#include "tiles/tile_plain.h"

#include <vector>

namespace km {

class TileBombRandom : public TilePlain {
public:
    static constexpr float kLeaveSeconds = 2.5f;
    // The shot's flight: a fixed part plus a part per cell of distance.
    static constexpr float movementMinimumTime = 0.3f;
    static constexpr float movementTimePerPosition = 0.07f;
    static constexpr float kShakePower = 0.2f;

    float movementDuration = 0.0f;
    float effectDuration = 1.2f;
    // Cells picked by random bombs in the current destroy pass; the destroy pass empties it.
    static inline thread_local std::vector<Vector2> ignoreList;

    void TileDestroy() override;
    void PerformBombRandomTarget(Vector2 checkPt);
    void BombRandomDestroy();

    // Flight time of a shot between two board positions.
    static float FlightSeconds(Vector3 from, Vector3 to);
    // Starts the shot's effect at the target, flying from `from` (board positions); returns the
    // flight time.
    static float ShootEffect(Room* room, Vector3 from, Vector2 target);
};

} // namespace km
