// The refill, one phase of the room (fsmDropTiles): every fall, teleport drop, diagonal slide and
// spawn planned at once into the grid and the tiles' walking paths, staggered by the delay
// table; the key and owed coins replace freshly spawned tiles. It owns the delay table.
#pragma once

#include "board/game_constants.h"
#include "engine/core/vector.h"

#include <array>
#include <cstdint>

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
    Tile* SpawnNewTile();
    Vector2 FoundJustSpawnedTile();
    void PlanMove(Tile* tile, int sx, int sy, int ex, int ey, float delayBias, int throughRow);
    void ReplaceSpawnedTile(Vector2 cell, TILE_TYPE type, int subType);

    // The board as the refill's passes read it, kept up to date by every planned move and spawn
    // so a pass tests a row at once instead of cell by cell.
    void ScanBoard();
    void RefreshCell(int x, int y);

    GameLayer& room_;
    // The board's size and, per row, bit x: the cell is in the layout (read once a refill).
    int cols_ = 0;
    int rows_ = 0;
    std::array<std::uint32_t, GameConstants::kMaxRows> layout_{};
    // Per row, bit x: the cell is in the layout and holds no tile.
    std::array<std::uint32_t, GameConstants::kMaxRows> open_{};
    // Per row, bit x: the cell's tile may fall (it has steps to walk, or rests and is movable).
    std::array<std::uint32_t, GameConstants::kMaxRows> falling_{};
    // Per row, bit x: the cell holds a tile that falls as far as it can (movable block, rune
    // stone, key).
    std::array<std::uint32_t, GameConstants::kMaxRows> heavy_{};
    // The resting plain tiles and bombs on the board (what decides a special spawn).
    int idleTiles_ = 0;
    // Per cell the time at which the tile that last passed it has left (s).
    std::array<std::array<float, GameConstants::kMaxRows + 1>, GameConstants::kMaxCols> delayMatrix{};
};

} // namespace km
