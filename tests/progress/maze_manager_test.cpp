/*
 * Checks maze generation, room numbering, labels and storage. Shape rebuilds the maze as a graph
 * from nothing but the corridor list, and the generation test compares its measurements with what
 * the manager reports. Rooms must be numbered after the corridors exist: tests that generate or
 * plant corridors call GenerateMazeLevelNum themselves, while LoadLevel leaves the maze ready for
 * lookups. The storage tests rely on a stage giving the same maze each time, so a freshly
 * generated one serves as the expected value.
 */
#include "progress/maze_manager.h"

#include "foundation/tq_storage.h"
#include "progress/progress_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <queue>
#include <set>
#include <utility>

namespace km {
namespace {

using Cell = std::pair<int, int>;

// Measurements taken from the corridors alone. A path of -1 means that the exit was not reached.
struct MazeShape {
    std::map<Cell, std::set<Cell>> links;
    Cell entrance{-1, -1};
    Cell exit{-1, -1};
    int deadEnds = 0;
    int pathToExit = -1; // corridors from the entrance to the exit
    int reachable = 0;
    int offPath = 0; // rooms not on the way from the entrance to the exit
};

// Needs at least one corridor, because the exit is read from the last one.
MazeShape Shape(const MazeManager& maze) {
    MazeShape shape;
    for (const MazeCorridor& c : maze.mazePaths) {
        // Each corridor is entered in both directions, so the size of a cell's set is its number
        // of neighbours.
        shape.links[{c.x1, c.y1}].insert({c.x2, c.y2});
        shape.links[{c.x2, c.y2}].insert({c.x1, c.y1});
    }
    // The order of the list matters here: the far end of the final corridor is the exit.
    const MazeCorridor& last = maze.mazePaths.back();
    shape.exit = {last.x2, last.y2};
    for (const auto& [cell, next] : shape.links) {
        // Column 0 identifies the entrance. If several cells lay there the last would win, which
        // is why the generation test also checks that no other cell is in that column.
        if (cell.first == 0) {
            shape.entrance = cell;
        }
        // The entrance and the exit may have a single neighbour too, so they are left out of the
        // count.
        if (next.size() == 1 && cell.first != 0 && cell != shape.exit) {
            ++shape.deadEnds;
        }
    }
    // Breadth-first search from the entrance. The distance map doubles as the visited set: emplace
    // fails for a known cell, so each cell is queued once and keeps its shortest distance.
    std::map<Cell, int> distance{{shape.entrance, 0}};
    std::queue<Cell> open;
    open.push(shape.entrance);
    while (!open.empty()) {
        const Cell cell = open.front();
        open.pop();
        for (const Cell& next : shape.links[cell]) {
            if (distance.emplace(next, distance[cell] + 1).second) {
                open.push(next);
            }
        }
    }
    shape.reachable = static_cast<int>(distance.size());
    if (distance.count(shape.exit) != 0) {
        shape.pathToExit = distance[shape.exit];
        // Back from the exit, one step nearer the entrance each time (the maze is a tree).
        std::set<Cell> onPath{shape.exit};
        // Ends because each reached cell other than the entrance has a neighbour exactly one step
        // nearer.
        for (Cell at = shape.exit; at != shape.entrance;) {
            for (const Cell& next : shape.links[at]) {
                if (distance[next] == distance[at] - 1) {
                    at = next;
                    break;
                }
            }
            onPath.insert(at);
        }
        shape.offPath = static_cast<int>(shape.links.size() - onPath.size());
    }
    return shape;
}

TEST(MazeManagerRooms, RoomsPerStage) {
    // Two more rooms per stage, 28 + 2 * stage, up to a ceiling of 70: stage 20 gives 68, stage 21
    // gives 70 and later stages stay there.
    const std::pair<int, int> cases[] = {{1, 30}, {2, 32}, {20, 68}, {21, 70}, {22, 70}, {1000, 70}};
    for (const auto& [stage, rooms] : cases) {
        EXPECT_EQ(MazeManager::GetTotalRooms(stage), rooms) << "stage " << stage;
    }
}

TEST(MazeManagerGenerate, EveryStageIsOneConnectedTreeWithItsRoomsNumbered) {
    int deadEndsAfterStageOne = 0;
    for (int stage : {1, 2, 3, 5, 8, 13, 21, 57, 500, 1000}) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        MazeManager maze;
        maze.Generate(stage);
        maze.GenerateMazeLevelNum();
        const int rooms = MazeManager::GetTotalRooms(stage);
        const MazeShape shape = Shape(maze);

        ASSERT_EQ(static_cast<int>(shape.links.size()), rooms + 2) << "rooms plus entrance and exit";
        // One corridor fewer than cells. Together with every cell being reachable, checked next,
        // this rules out loops: with rooms + 2 cells connected by rooms + 1 corridors, none can be
        // spare.
        EXPECT_EQ(static_cast<int>(maze.mazePaths.size()), rooms + 1) << "a tree: no loops";
        EXPECT_EQ(shape.reachable, rooms + 2) << "every room is reachable from the entrance";
        EXPECT_EQ(shape.entrance.first, 0);
        // The shortest path counts rooms, while the measured path counts corridors. On stage 1
        // that is 30 rooms and 31 corridors.
        EXPECT_EQ(shape.pathToExit, maze.mazeShortestPath + 1);
        for (const auto& [cell, next] : shape.links) {
            EXPECT_TRUE(cell.first == 0 ? cell == shape.entrance : cell.first > 0);
            EXPECT_GE(cell.second, 0);
            EXPECT_LT(cell.second, MazeManager::kMazeHeight);
        }

        // Counts how many cells carry each number, to expose both gaps and duplicates.
        std::map<int, int> numbers;
        for (int x = 0; x < MazeManager::kMazeWidth; ++x) {
            for (int y = 0; y < MazeManager::kMazeHeight; ++y) {
                if (maze.mazeLevelNum[x][y] != MazeManager::kNoRoom) {
                    ++numbers[maze.mazeLevelNum[x][y]];
                }
            }
        }
        // Must come before the lookups below, since operator[] adds an entry for a missing number
        // and would change the size.
        EXPECT_EQ(static_cast<int>(numbers.size()), rooms + 2);
        for (int n = 0; n <= rooms; ++n) {
            EXPECT_EQ(numbers[n], 1) << "room number " << n;
        }
        EXPECT_EQ(numbers[MazeManager::kExitLevelNum], 1);
        EXPECT_EQ(maze.mazeLevelNum[shape.entrance.first][shape.entrance.second], 0);
        EXPECT_EQ(maze.mazeLevelNum[shape.exit.first][shape.exit.second], MazeManager::kExitLevelNum);
        // Numbers run left to right, top to bottom within a column.
        for (int n = 2; n <= rooms; ++n) {
            const Vector2 a = maze.GetMazeRoomPosition(n - 1);
            const Vector2 b = maze.GetMazeRoomPosition(n);
            // A larger y is nearer the top, so y falls as the numbers rise within a column.
            EXPECT_TRUE(a.x < b.x || (a.x == b.x && a.y > b.y)) << "rooms " << n - 1 << " and " << n;
        }

        if (stage == 1) {
            EXPECT_EQ(maze.mazeShortestPath, 30) << "no branch grows on the first stage";
            EXPECT_EQ(shape.deadEnds, 0);
            EXPECT_EQ(shape.offPath, 0);
        } else {
            // Summed over the stages, as a single later stage is allowed to have no dead end.
            deadEndsAfterStageOne += shape.deadEnds;
            // Every room is on the main path or in a dead end off it, and there is a dead end
            // exactly when rooms were moved off the path.
            EXPECT_EQ(maze.mazeShortestPath + shape.offPath, rooms);
            EXPECT_EQ(shape.deadEnds > 0, shape.offPath > 0);
            // Each dead end is itself a room off the path, and a longer branch holds several such
            // rooms for one end.
            EXPECT_LE(shape.deadEnds, shape.offPath);
        }
    }
    EXPECT_GT(deadEndsAfterStageOne, 5) << "later stages have dead ends";
}

TEST(MazeManagerGenerate, TheSameStageGivesTheSameMazeWhateverTheGameDrew) {
    MazeManager first;
    first.Generate(17);
    // Records the first draw after a known seed, then seeds again and generates a maze in between.
    // If generation used the shared generator, the later draw would differ.
    Random::InitState(12345);
    const int before = Random::Range(0, 1000000);
    Random::InitState(12345);
    MazeManager second;
    second.Generate(17);
    EXPECT_EQ(first.mazePaths, second.mazePaths);
    EXPECT_EQ(first.mazeShortestPath, second.mazeShortestPath);
    EXPECT_EQ(Random::Range(0, 1000000), before) << "the game's own generator is left alone";

    MazeManager other;
    other.Generate(18);
    EXPECT_NE(first.mazePaths, other.mazePaths);
}

TEST(MazeManagerLabels, LabelsAndLookups) {
    MazeManager maze;
    // Five cells small enough to number by hand: entrance (0,2), rooms (1,2), (1,1) and (2,1),
    // exit (2,0). Room 1 is the upper cell of column 1, and the exit has number 99.
    maze.mazePaths = {{0, 2, 1, 2}, {1, 2, 1, 1}, {1, 1, 2, 1}, {2, 1, 2, 0}};
    maze.GenerateMazeLevelNum();
    EXPECT_EQ(maze.GetMazeRoomNum(0), "0b");
    EXPECT_EQ(maze.GetMazeRoomNum(1), "1b");
    EXPECT_EQ(maze.GetMazeRoomNum(2), "1c");
    EXPECT_EQ(maze.GetMazeRoomNum(3), "2c");
    EXPECT_EQ(maze.GetMazeRoomNum(99), "2d");
    EXPECT_EQ(maze.GetMazeRoomPosition(3), Vector2(2, 1));
    // Three rooms exist, so number 4 finds nothing and yields an empty label and the position (-1,
    // -1).
    EXPECT_EQ(maze.GetMazeRoomNum(4), "");
    EXPECT_EQ(maze.GetMazeRoomPosition(4), Vector2(-1, -1));
    EXPECT_EQ(maze.GetMazeRoomNum(-1), "");
    EXPECT_EQ(MazeManager::CellLabel(12, 2), "12b");
    // The letter runs from a at y = 3 down to d at y = 0.
    EXPECT_EQ(MazeManager::CellLabel(70, 3), "70a");
    EXPECT_TRUE(MazeManager::CheckBranchPathContains(Vector2(2, 0), maze.mazePaths));
    EXPECT_FALSE(MazeManager::CheckBranchPathContains(Vector2(3, 0), maze.mazePaths));
}

using MazeStorageTest = test::ProgressFixture;

TEST_F(MazeStorageTest, TheStoredMazeIsKeptForItsStageOnly) {
    MazeManager::Instance().LoadLevel(4);
    const std::vector<MazeCorridor> stored = MazeManager::Instance().mazePaths;
    EXPECT_EQ(TQStorage::GetInt(MazeManager::kMazePathLevel), 4);
    EXPECT_EQ(TQStorage::GetString(MazeManager::kMazePathString), MazeManager::FormatPaths(stored));
    Restart();

    // A stored maze is used as it stands, even if generation would differ.
    std::vector<MazeCorridor> planted = {{0, 0, 1, 0}, {1, 0, 2, 0}};
    // The stage key still holds 4 from the first load, so the planted corridors count as the maze
    // of stage 4.
    TQStorage::SetString(MazeManager::kMazePathString, MazeManager::FormatPaths(planted));
    TQStorage::SetInt(MazeManager::kMazeShortestPath, 1);
    MazeManager& maze = MazeManager::Instance();
    maze.LoadLevel(4);
    EXPECT_EQ(maze.mazePaths, planted);
    EXPECT_EQ(maze.mazeShortestPath, 1);
    // The label exists without a separate numbering call, so loading a stored maze numbers its
    // rooms as well.
    EXPECT_EQ(maze.GetMazeRoomNum(99), "2d");

    maze.LoadLevel(5);
    MazeManager fresh;
    fresh.Generate(5);
    EXPECT_EQ(maze.mazePaths, fresh.mazePaths) << "another stage's maze is replaced";
    EXPECT_EQ(TQStorage::GetInt(MazeManager::kMazePathLevel), 5);
}

TEST_F(MazeStorageTest, UnusableStoredCorridorsAreSkippedOrRegenerated) {
    MazeManager generated;
    generated.Generate(3);
    struct Case {
        const char* text;
        std::vector<MazeCorridor> kept; // empty: the maze is generated again
    };
    // Bad corridors are dropped one by one and the good ones around them kept: wrong field count,
    // text instead of a number, a row or column out of range, or ends that are not neighbours.
    // With nothing usable left, as with the overflowing 99999999999, the maze is generated again.
    const Case cases[] = {
        {"1,2,3", {}},
        {"", {}},
        {"a,b,c,d;;", {}},
        {"0,1,1,1;1,1,2,1", {{0, 1, 1, 1}, {1, 1, 2, 1}}},
        {"0,1,1,1;x,1,2,1;1,1,2,1,7;1,1,2,1", {{0, 1, 1, 1}, {1, 1, 2, 1}}},
        {"0,1,1,1;1,1,1,4;1,1,-1,1;1,1,100,1;1,1,2,1", {{0, 1, 1, 1}, {1, 1, 2, 1}}},
        {"0,1,1,1;1,1,3,1;1,1,2,1", {{0, 1, 1, 1}, {1, 1, 2, 1}}}, // not neighbours
        {"99999999999,0,0,0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both keys are written afresh each round, so no case depends on what the previous load
        // left in storage.
        TQStorage::SetInt(MazeManager::kMazePathLevel, 3);
        TQStorage::SetString(MazeManager::kMazePathString, c.text);
        MazeManager maze;
        maze.LoadLevel(3);
        EXPECT_EQ(maze.mazePaths, c.kept.empty() ? generated.mazePaths : c.kept);
    }

    // More rooms than a stage holds would number rooms into the exit's number.
    std::vector<MazeCorridor> huge;
    // 80 corridors in a row make 81 cells, which is 79 rooms besides entrance and exit, more than
    // the ceiling of 70. Each corridor is valid by itself, so the list has to be refused as a
    // whole.
    for (int x = 0; x < 80; ++x) {
        huge.push_back({x, 0, x + 1, 0});
    }
    TQStorage::SetString(MazeManager::kMazePathString, MazeManager::FormatPaths(huge));
    MazeManager maze;
    maze.LoadLevel(3);
    EXPECT_EQ(maze.mazePaths, generated.mazePaths);
}

} // namespace
} // namespace km
