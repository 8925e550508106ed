/*
 * Builds, stores and numbers the room maze of one stage. LoadLevel is the way in: it takes the
 * stored corridors when they belong to the stage, else generates and stores new ones, and then
 * numbers the cells. The steps share mazePaths, whose order carries meaning: the far end of its
 * last corridor is the exit, so generation, the stored text and the numbering must keep that
 * order. Lookups by number read mazeLevelNum and find cells only after the numbering has run.
 */
#include "progress/maze_manager.h"

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/text_split.h"
#include "foundation/tq_storage.h"
#include "rules/game_constants.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>

namespace km {

namespace {

// The seed of a stage's maze; the same stage always draws the same maze.
constexpr std::uint64_t kStageSeedFactor = 9;
// Stage 5 seeds with 9 * 5 + 6789 = 6834. Changing either constant changes the mazes of stages
// that are not stored yet.
constexpr std::uint64_t kStageSeedOffset = 6789;

// Steps a dead-end branch may take: [min, max) grows with the stage.
int MinBranchSteps(int stage) {
    return stage <= 1 ? 0 : 1;
}

// The top is exclusive, so stage 1 takes 0 steps and has no branches, stages 2 and 3 take exactly
// 1, stages 4 to 7 take 1 or 2, stages 8 to 12 up to 3 and later ones up to 4.
int MaxBranchSteps(int stage) {
    if (stage <= 1) {
        return 1;
    }
    if (stage <= 3) {
        return 2;
    }
    if (stage <= 7) {
        return 3;
    }
    if (stage <= 12) {
        return 4;
    }
    return 5;
}

} // namespace

// Created on first use and destroyed by the reset listener, so a reference must not be kept across
// an engine reset.
MazeManager& MazeManager::Instance() {
    static std::unique_ptr<MazeManager> instance;
    if (!instance) {
        instance = std::make_unique<MazeManager>();
        // A fresh engine (tests) starts without a maze, as a new run would.
        Application::AddResetListener("MazeManager", [] { instance.reset(); });
    }
    return *instance;
}

MazeManager::MazeManager() : dirOffset{Vector2(1, 0), Vector2(0, 1), Vector2(0, -1)} {
    // The grid starts zeroed and 0 is the entrance's number, so the cells must be set to kNoRoom
    // before a number is looked up.
    for (auto& column : mazeLevelNum) {
        column.fill(kNoRoom);
    }
}

int MazeManager::GetTotalRooms(int stage) {
    return GameConstants::GetTotalRooms(stage);
}

void MazeManager::LoadLevel(int stage) {
    if (!LoadMazePath(stage)) {
        Generate(stage);
        SaveMazePath(stage);
    }
    GenerateMazeLevelNum();
}

// Works on a local list and replaces mazePaths only after the last check, so a false return leaves
// the current maze untouched.
bool MazeManager::LoadMazePath(int stage) {
    if (TQStorage::GetInt(kMazePathLevel) != stage) {
        return false;
    }
    const std::string text = TQStorage::GetString(kMazePathString);
    if (text.empty()) {
        return false;
    }
    int skipped = 0;
    std::vector<MazeCorridor> corridors = ParsePaths(text, &skipped);
    if (skipped > 0) {
        TQDebug::LogWarning("MazeManager: " + std::to_string(skipped) + " stored corridor(s) of stage " +
                            std::to_string(stage) + " are unusable and skipped");
    }
    if (corridors.empty()) {
        return false;
    }
    // Room numbers pick layouts and table slots: a stored maze with more rooms than a stage can
    // have would number rooms past them (and into the exit's number).
    std::set<std::pair<int, int>> cells;
    for (const MazeCorridor& c : corridors) {
        cells.insert({c.x1, c.y1});
        cells.insert({c.x2, c.y2});
    }
    if (static_cast<int>(cells.size()) - 2 > GameConstants::kMaxRoomPerLevel) {
        TQDebug::LogWarning("MazeManager: the stored maze of stage " + std::to_string(stage) + " has " +
                            std::to_string(cells.size()) + " cells, more than a stage holds; regenerating");
        return false;
    }
    mazePaths = std::move(corridors);
    mazeShortestPath = std::max(0, TQStorage::GetInt(kMazeShortestPath));
    return true;
}

void MazeManager::SaveMazePath(int stage) {
    TQStorage::SetString(kMazePathString, FormatPaths(mazePaths));
    TQStorage::SetInt(kMazePathLevel, stage);
    TQStorage::SetInt(kMazeShortestPath, mazeShortestPath);
}

void MazeManager::Shuffle(std::array<Cell, 3>& list, RandomGenerator& random) {
    const int count = static_cast<int>(list.size());
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count; ++i) {
            const int j = random.Range(0, count);
            if (j != i) {
                std::swap(list[i], list[j]);
            }
        }
    }
}

// Lays a main path of rooms + 2 cells (entrance, rooms, exit), then grows dead-end branches at the
// cost of cells from its end. The draws come from one seeded stream, so adding, dropping or
// reordering a draw changes the mazes. The cells are not numbered here.
void MazeManager::Generate(int stage) {
    // A generator of its own: the maze depends on the stage alone, and the game's shared
    // generator (seeded by --seed) is neither reset nor reseeded by opening the maze.
    RandomGenerator random(kStageSeedFactor * static_cast<std::uint64_t>(std::max(stage, 0)) +
                           kStageSeedOffset);
    const int rooms = GetTotalRooms(stage);
    const Cell east{1, 0};
    const Cell north{0, 1};
    const Cell south{0, -1};

    std::vector<Cell> mainPath;
    const int entranceRow = random.Range(0, kMazeHeight);
    mainPath.push_back({0, entranceRow});
    mainPath.push_back({1, entranceRow});
    Cell current = mainPath.back();
    std::vector<Cell> branchStarts;
    auto onMainPath = [&](Cell cell) {
        return std::find(mainPath.begin(), mainPath.end(), cell) != mainPath.end();
    };

    // West is never tried, so the cell to the east is free and each step adds exactly one cell
    // while the grid is wide enough: even 70 steps east from column 1 end at column 71 of 100.
    for (int step = 1; step <= rooms; ++step) {
        std::array<Cell, 3> order{};
        if (random.Value() < goStraightPercentage) {
            const bool northFirst = random.Value() < 0.5f;
            order = {east, northFirst ? north : south, northFirst ? south : north};
        } else {
            const bool northFirst = random.Value() < 0.5f;
            order = {northFirst ? north : south, northFirst ? south : north, east};
        }
        for (const Cell& dir : order) {
            const Cell next{current.x + dir.x, current.y + dir.y};
            if (!InGrid(next) || onMainPath(next)) {
                continue;
            }
            mainPath.push_back(next);
            current = next;
            if (step < rooms && random.Value() < branchPercentage) {
                branchStarts.push_back(next);
            }
            break;
        }
    }

    std::array<Cell, 3> directions{east, north, south};
    std::vector<MazeCorridor> branchCorridors;
    const int minSteps = MinBranchSteps(stage);
    const int maxSteps = MaxBranchSteps(stage);
    for (const Cell& start : branchStarts) {
        const int steps = random.Range(minSteps, maxSteps);
        Cell tip = start;
        for (int k = 0; k < steps; ++k) {
            const auto at = std::find(mainPath.begin(), mainPath.end(), start);
            const auto index = at - mainPath.begin();
            const auto size = static_cast<std::ptrdiff_t>(mainPath.size());
            // Each branch cell costs the main path its last cell, so the start must have at least
            // two cells after it: from second to last, the pop would turn it into the exit. A
            // start that was itself popped earlier is skipped too.
            if (at == mainPath.end() || size < 2 || index == size - 1 || index == size - 2) {
                continue;
            }
            Shuffle(directions, random);
            for (const Cell& dir : directions) {
                const Cell next{tip.x + dir.x, tip.y + dir.y};
                if (!InGrid(next) || onMainPath(next) ||
                    CheckBranchPathContains(Vector2(next.x, next.y), branchCorridors)) {
                    continue;
                }
                branchCorridors.push_back({tip.x, tip.y, next.x, next.y});
                // The total stays at rooms + 2: with 30 rooms and 3 branch cells, the main path
                // shrinks from 32 to 29 cells.
                mainPath.pop_back();
                tip = next;
                break;
            }
        }
    }

    // Branches go first so that the main path's last corridor, which ends in the exit, closes the
    // list.
    mazePaths = std::move(branchCorridors);
    for (std::size_t i = 1; i < mainPath.size(); ++i) {
        mazePaths.push_back({mainPath[i - 1].x, mainPath[i - 1].y, mainPath[i].x, mainPath[i].y});
    }
    // Entrance and exit are not counted: a main path of 29 cells has 27 rooms on the way.
    mazeShortestPath = static_cast<int>(mainPath.size()) - 2;
}

void MazeManager::GenerateMazeLevelNum() {
    for (auto& column : mazeLevelNum) {
        column.fill(kNoRoom);
    }
    // Marks the cells in use; the numbering below overwrites the marker. The grid is indexed
    // unchecked, so corridors must already lie inside it.
    for (const MazeCorridor& c : mazePaths) {
        mazeLevelNum[c.x1][c.y1] = kEntranceLevelNum;
        mazeLevelNum[c.x2][c.y2] = kEntranceLevelNum;
    }
    if (mazePaths.empty()) {
        return;
    }
    const MazeCorridor& last = mazePaths.back();
    int counter = 0;
    // Numbers run column by column, each from the top row down. A generated maze has only the
    // entrance in column 0, so it gets 0 and the rooms follow from 1. The exit takes its own
    // number and uses up no count.
    for (int x = 0; x < kMazeWidth; ++x) {
        for (int y = kMazeHeight - 1; y >= 0; --y) {
            if (mazeLevelNum[x][y] == kNoRoom) {
                continue;
            }
            if (x == last.x2 && y == last.y2) {
                mazeLevelNum[x][y] = mazeExitLevelNum;
            } else {
                mazeLevelNum[x][y] = counter++;
            }
        }
    }
}

std::string MazeManager::CellLabel(int x, int y) {
    static constexpr char kRowLetters[kMazeHeight] = {'d', 'c', 'b', 'a'};
    if (x < 0 || x >= kMazeWidth || y < 0 || y >= kMazeHeight) {
        return {};
    }
    return std::to_string(x) + kRowLetters[y];
}

std::string MazeManager::GetMazeRoomNum(int roomNumber) const {
    const Vector2 position = GetMazeRoomPosition(roomNumber);
    return position.x < 0 ? std::string()
                          : CellLabel(static_cast<int>(position.x), static_cast<int>(position.y));
}

Vector2 MazeManager::GetMazeRoomPosition(int roomNumber) const {
    // Empty cells hold kNoRoom, so without this test the search would return the first empty cell.
    if (roomNumber == kNoRoom) {
        return {-1, -1};
    }
    for (int x = 0; x < kMazeWidth; ++x) {
        for (int y = 0; y < kMazeHeight; ++y) {
            if (mazeLevelNum[x][y] == roomNumber) {
                return Vector2(static_cast<float>(x), static_cast<float>(y));
            }
        }
    }
    return {-1, -1};
}

bool MazeManager::CheckBranchPathContains(Vector2 point, const std::vector<MazeCorridor>& corridors) {
    for (const MazeCorridor& c : corridors) {
        if ((point.x == c.x1 && point.y == c.y1) || (point.x == c.x2 && point.y == c.y2)) {
            return true;
        }
    }
    return false;
}

// Two corridors give "0,2,1,2;1,2,1,3", with no ';' at the end. The list order is kept, which
// preserves the exit.
std::string MazeManager::FormatPaths(const std::vector<MazeCorridor>& corridors) {
    std::string text;
    for (const MazeCorridor& c : corridors) {
        if (!text.empty()) {
            text += ';';
        }
        text += std::to_string(c.x1) + "," + std::to_string(c.y1) + "," + std::to_string(c.x2) + "," +
                std::to_string(c.y2);
    }
    return text;
}

std::vector<MazeCorridor> MazeManager::ParsePaths(const std::string& text, int* skipped) {
    std::vector<MazeCorridor> corridors;
    int bad = 0;
    for (const std::string& part : SplitText(text, ';')) {
        if (part.empty()) {
            continue;
        }
        const std::vector<std::string> fields = SplitText(part, ',');
        std::array<int, 4> values{};
        bool ok = fields.size() == values.size();
        for (std::size_t i = 0; ok && i < values.size(); ++i) {
            const auto value = TQStorage::ParseInt(fields[i]);
            ok = value.has_value();
            values[i] = value.value_or(0);
        }
        const Cell from{values[0], values[1]};
        const Cell to{values[2], values[3]};
        // InGrid goes first, which keeps the differences too small to overflow. The sum must be 1:
        // "1,2,1,3" gives 0 + 1 and passes, while "1,2,2,3" gives 2 and "1,2,1,2" gives 0, and
        // both are skipped.
        ok = ok && InGrid(from) && InGrid(to) && std::abs(from.x - to.x) + std::abs(from.y - to.y) == 1;
        if (!ok) {
            ++bad;
            continue;
        }
        corridors.push_back({from.x, from.y, to.x, to.y});
    }
    if (skipped != nullptr) {
        *skipped = bad;
    }
    return corridors;
}

} // namespace km
