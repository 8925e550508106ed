// The board's process-wide parameters: the direction tables, the size of the room being
// played and the authoring tool's hand-over. Made on first use and kept for the whole run.
#pragma once

#include "board/game_constants.h"
#include "engine/core/vector.h"

#include <array>
#include <string>
#include <vector>

namespace km {

class GameParams {
public:
    static GameParams& Instance();

    // 0 <= x < cols and 0 <= y < rows.
    bool IsValidRange(int x, int y) const { return x >= 0 && x < cols && y >= 0 && y < rows; }
    // Components are truncated towards zero, so -0.5 counts as 0.
    bool IsValidRange(Vector2 idx) const {
        return IsValidRange(static_cast<int>(idx.x), static_cast<int>(idx.y));
    }
    // A colour 1..kMaxTileSubType from the engine's generator.
    static int RandomSubType();
    void ResetGameParamsForNewLevel();

    // Right, left, up, down, then the four diagonals.
    std::array<Vector2, 8> eightDirections{};
    // For each of the four 2 x 2 squares holding a cell: the cell, its horizontal neighbour,
    // its vertical neighbour, the diagonal cell.
    std::array<std::array<Vector2, 4>, 4> squareDirections{};
    int cols = GameConstants::kMaxCols;
    int rows = GameConstants::kMaxRows;
    int layoutDifficulity = 0;
    bool test_design_layout = false;
    std::vector<std::string> test_design_layout_levelStrArray;
    // Longest busy time of a tile seen in this run, seconds.
    float test_moving_max_duation = 0.0f;

private:
    GameParams();
};

} // namespace km
