// The maze of rooms of one stage on a 100 x 4 grid: generated from the stage number alone (the
// same stage always gets the same maze), stored so it stays fixed while the stage is played, and
// numbered so that room number m plays layout m - 1 and keeps its results in table slot m - 1.
// Stored corridors are outside input: parts that do not parse, leave the grid or join cells that
// are not neighbours are skipped. Main thread only.
#pragma once

#include "engine/core/random.h"
#include "engine/core/vector.h"

#include <array>
#include <string>
#include <vector>

namespace km {

// One corridor of the maze: joins cell (x1, y1) to cell (x2, y2).
struct MazeCorridor {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    bool operator==(const MazeCorridor&) const = default;
};

class MazeManager {
public:
    static constexpr int kMazeWidth = 100;
    static constexpr int kMazeHeight = 4;
    static constexpr int maze_width = kMazeWidth;
    static constexpr int maze_height = kMazeHeight;
    static constexpr int kNoRoom = -1;
    static constexpr int kEntranceLevelNum = 0;
    static constexpr int kExitLevelNum = 99;
    // Chance per step that the main path tries east first.
    static constexpr float goStraightPercentage = 0.45f;
    // Chance per step that the new cell starts a dead-end branch.
    static constexpr float branchPercentage = 0.15f;

    static constexpr const char* kMazePathString = "mazePathString";
    static constexpr const char* kMazePathLevel = "mazePathLevel";
    static constexpr const char* kMazeShortestPath = "mazeShortestPath";

    static MazeManager& Instance();

    MazeManager();

    // Rooms of a stage: min(70, 2 x stage + 28).
    static int GetTotalRooms(int stage);

    // The stored maze when it belongs to `stage`, else a generated (and stored) one; numbered.
    void LoadLevel(int stage);
    // False when no usable maze of `stage` is stored; else replaces the corridors by it.
    bool LoadMazePath(int stage);
    void SaveMazePath(int stage);
    void Generate(int stage);
    void GenerateMazeLevelNum();

    // "12b" for the cell (12, 2) holding the number; empty when no cell holds it.
    std::string GetMazeRoomNum(int roomNumber) const;
    // (column, row) of the cell holding the number; (-1, -1) when none does.
    Vector2 GetMazeRoomPosition(int roomNumber) const;
    static bool CheckBranchPathContains(Vector2 point, const std::vector<MazeCorridor>& corridors);
    // Label of a cell: the column, then "a".."d" for rows 3..0.
    static std::string CellLabel(int x, int y);

    // Text form of the corridors, as stored under "mazePathString".
    static std::string FormatPaths(const std::vector<MazeCorridor>& corridors);
    // Parses stored corridors, skipping every part that is not four whole numbers of two
    // neighbouring cells inside the grid; `skipped` counts them.
    static std::vector<MazeCorridor> ParsePaths(const std::string& text, int* skipped = nullptr);

    std::array<Vector2, 3> dirOffset;
    std::vector<MazeCorridor> mazePaths;
    std::array<std::array<int, kMazeHeight>, kMazeWidth> mazeLevelNum{};
    int mazeExitLevelNum = kExitLevelNum;
    int mazeShortestPath = 0;

private:
    struct Cell {
        int x = 0;
        int y = 0;
        bool operator==(const Cell&) const = default;
    };
    static bool InGrid(Cell cell) {
        return cell.x >= 0 && cell.x < kMazeWidth && cell.y >= 0 && cell.y < kMazeHeight;
    }
    // Two passes; each position swaps with a uniformly drawn one when they differ.
    static void Shuffle(std::array<Cell, 3>& list, RandomGenerator& random);
};

} // namespace km
