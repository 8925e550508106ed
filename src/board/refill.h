// The refill, one phase of the room (fsmDropTiles): every fall, teleport drop, diagonal slide and
// spawn planned at once into the grid and the tiles' walking paths, staggered by the delay
// table; the key and owed coins replace freshly spawned tiles. It owns the delay table.
#pragma once

#include "board/game_constants.h"
#include "engine/core/vector.h"

#include <array>

namespace km {

class GameLayer;
class GameObject;
class Tile;

class Refill {
public:
    explicit Refill(GameLayer& room) : room_(room) {}
    Refill(const Refill&) = delete;
    Refill& operator=(const Refill&) = delete;

    // The state's execute work: a stable board hands over to the computer's turn.
    void Execute();
    void PerformDropTiles();
    // The teleport whose entry is (x, y), or -1.
    int HasTeleport(int x, int y) const;

private:
    bool PerformDropTilesPhase1();
    void PerformDropTilesPhase1_BlockMovableAndKey();
    bool PerformDropTilesPhase3();
    bool PerformDropTilesPhase2();
    Tile* GetDropTile(int x, int y) const;
    bool IsLayoutBlocked(int x, int y) const;
    GameObject* SpawnNewTile();
    Vector2 FoundJustSpawnedTile();
    void PlanMove(Tile* tile, int sx, int sy, int ex, int ey, float delayBias, int throughRow);
    void ReplaceSpawnedTile(Vector2 cell, TILE_TYPE type, int subType);

    GameLayer& room_;
    // Per cell the time at which the tile that last passed it has left (s).
    std::array<std::array<float, GameConstants::kMaxRows + 1>, GameConstants::kMaxCols> delayMatrix{};
};

} // namespace km
