// The conveyor paths of one room as the layout describes them: the path codes per cell and
// the ordered chains of cells built from them. Moving tiles along the paths and drawing the
// rivers belong to the board; this holds only the layout's half, so a layout can be checked
// without a board.
#pragma once

#include "engine/core/vector.h"
#include "rules/game_constants.h"

#include <array>
#include <vector>

namespace km {

// One conveyor path: its cells from the start cell to the end cell.
struct GamePath {
    std::vector<Vector2> paths;
};

class GamePathBuilder {
public:
    // Records a path code (51..55) for a cell; other codes and cells off the board are ignored.
    void AddRawData(int x, int y, int layoutType);
    // The path code of a cell, 0 for no path cell and for cells off the board.
    int RawData(int x, int y) const;
    bool HasPaths() const;
    void Clear();
    // Moves every path cell by (-left, -bottom), as the layout does when it is trimmed.
    void Shift(int left, int bottom);

    // The paths in the order their start cells are found (rows bottom to top, columns left to
    // right); each follows its arrow and then the path cells depth first.
    std::vector<GamePath> BuildPaths() const;

    // PATH_RIGHT / PATH_LEFT when x changes, else PATH_UP / PATH_DOWN.
    static TILED_LAYOUT GetPathDirection(Vector2 from, Vector2 to);

    // Layout code per cell for path cells, 0 elsewhere; [column][row].
    std::array<std::array<int, GameConstants::kMaxRows>, GameConstants::kMaxCols> rawdata{};

private:
    void FollowPath(GamePath& path, int x, int y) const;
};

} // namespace km
