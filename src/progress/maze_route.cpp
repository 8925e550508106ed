/*
 * Decides what the player sees of a maze and which room comes next, and moves the profile into a
 * room or past a finished stage. MazeView holds references to a maze and a score table, so both
 * must outlive it, and the maze must be numbered first. Room entry and the stage figures load the
 * maze and the cached room table of the player's current stage themselves, while the map's dead
 * ends and the help pages only read a maze given to them.
 */
#include "progress/maze_route.h"

#include "progress/achievement_manager.h"
#include "progress/player.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <random>

namespace km {

// Takes cells off the grid too, so callers may step to a neighbour without checking the edges.
int MazeView::NumberAt(Cell cell) const {
    if (cell.first < 0 || cell.first >= MazeManager::kMazeWidth || cell.second < 0 ||
        cell.second >= MazeManager::kMazeHeight) {
        return MazeManager::kNoRoom;
    }
    return maze.mazeLevelNum[static_cast<std::size_t>(cell.first)][static_cast<std::size_t>(cell.second)];
}

bool MazeView::Visible(int number) const {
    // alsoVisible is -1 by default, the same as kNoRoom; number > 0 keeps that default from making
    // empty cells visible.
    if (number == MazeManager::kEntranceLevelNum || (number == alsoVisible && number > 0)) {
        return number != maze.mazeExitLevelNum;
    }
    // Room n sits in slot n - 1, so room 1 reads scores[0], and the range is tested before the
    // index is used. The exit is ruled out by its number, whatever a slot holds.
    return number >= 1 && number <= static_cast<int>(scores.size()) && number != maze.mazeExitLevelNum &&
           scores[static_cast<std::size_t>(number - 1)] > 0;
}

bool MazeView::OpenTo(Cell a, Cell b) const {
    if (!CellVisible(a) && !CellVisible(b)) {
        return false;
    }
    // A corridor is stored in the direction it was laid, so both orders of its ends are compared.
    return std::any_of(maze.mazePaths.begin(), maze.mazePaths.end(), [&](const MazeCorridor& c) {
        const Cell one{c.x1, c.y1};
        const Cell two{c.x2, c.y2};
        return (one == a && two == b) || (one == b && two == a);
    });
}

bool MazeView::CellShown(Cell cell) const {
    if (NumberAt(cell) == MazeManager::kNoRoom) {
        return false;
    }
    if (CellVisible(cell)) {
        return true;
    }
    return std::any_of(maze.mazePaths.begin(), maze.mazePaths.end(), [&](const MazeCorridor& c) {
        const Cell one{c.x1, c.y1};
        const Cell two{c.x2, c.y2};
        return (one == cell && CellVisible(two)) || (two == cell && CellVisible(one));
    });
}

bool MazeView::Shown(int number) const {
    const Vector2 at = maze.GetMazeRoomPosition(number);
    return at.x >= 0 && CellShown({static_cast<int>(at.x), static_cast<int>(at.y)});
}

std::vector<MazeView::Cell> MazeView::UnseenNeighbours(int number) const {
    std::vector<Cell> unseen;
    const Vector2 at = maze.GetMazeRoomPosition(number);
    if (at.x < 0) {
        return unseen;
    }
    const Cell cell{static_cast<int>(at.x), static_cast<int>(at.y)};
    for (const MazeCorridor& c : maze.mazePaths) {
        const Cell a{c.x1, c.y1};
        const Cell b{c.x2, c.y2};
        const Cell other = a == cell ? b : b == cell ? a : Cell{-1, -1};
        if (other.first >= 0 && !CellVisible(other)) {
            unseen.push_back(other);
        }
    }
    return unseen;
}

int MazeView::OnlyUnseenNeighbour(int number) const {
    const std::vector<Cell> unseen = UnseenNeighbours(number);
    // 0 can mean no offer because the entrance, number 0, is visible and so not listed as unseen.
    // The exit does get listed: a room with one unseen room and the exit beside it has two unseen
    // neighbours and offers nothing.
    if (unseen.size() != 1 || NumberAt(unseen.front()) == maze.mazeExitLevelNum) {
        return 0;
    }
    return NumberAt(unseen.front());
}

namespace MazeRoute {

// Reads cachedStageScore, so the stage's table must be loaded first. An offered room 7 becomes
// index 6. Index 0 stands for room 1 as well as for no offer, and only the empty label tells them
// apart.
void CalculateNextGameLevel(Player& player, const MazeManager& maze, int room) {
    const int next = MazeView{maze, player.cachedStageScore}.OnlyUnseenNeighbour(room);
    player.nextGameLevel = next > 0 ? next - 1 : 0;
    player.nextGameLevelRoomNum = next > 0 ? maze.GetMazeRoomNum(next) : std::string();
}

void EnterRoom(Player& player, int gameLevel) {
    const int rooms =
        std::min(GameConstants::GetTotalRooms(player.currentStage), GameConstants::kMaxLevelPerStage);
    // clamp needs a top that is not below 0, so the stage must have at least one room.
    gameLevel = std::clamp(gameLevel, 0, rooms - 1);
    if (player.gameLevel != gameLevel) {
        player.ResetGameLevel();
        player.gameLevel = gameLevel;
    }
    MazeManager& maze = MazeManager::Instance();
    maze.LoadLevel(player.currentStage);
    player.gameLevelRoomNum = maze.GetMazeRoomNum(gameLevel + 1);
    player.LoadStageInfoToCache(player.currentStage);
    CalculateNextGameLevel(player, maze, gameLevel + 1);
    player.dirtyFlag = true;
}

StageSummary SummarizeStage(Player& player) {
    StageSummary summary;
    summary.stage = player.currentStage;
    player.LoadStageInfoToCache(player.currentStage);
    summary.rooms =
        std::min(GameConstants::GetTotalRooms(player.currentStage), GameConstants::kMaxLevelPerStage);
    for (int slot = 0; slot < summary.rooms; ++slot) {
        const int score = player.cachedStageScore[static_cast<std::size_t>(slot)];
        // Stars of a room without a score are not counted.
        if (score > 0) {
            ++summary.roomsPlayed;
            summary.score += score;
            summary.stars += player.cachedStageStar[static_cast<std::size_t>(slot)];
        }
    }
    MazeManager& maze = MazeManager::Instance();
    maze.LoadLevel(player.currentStage);
    summary.shortestPath = maze.mazeShortestPath;
    return summary;
}

StageSummary CompleteStage(Player& player) {
    // Must come first: Player::CompleteStage moves currentStage on and empties the room table,
    // after which these figures can no longer be read.
    const StageSummary summary = SummarizeStage(player);
    AchievementManager& achievements = AchievementManager::Instance();
    achievements.RecordLevelCompleteTime();
    player.CompleteStage();
    achievements.RecordLevelStartTime();
    lastCompletedStage = summary;
    stageCompletedUnseen = true;
    return summary;
}

std::vector<MapDeadEnd> DeadEnds(const MazeView& view, int stage) {
    // Seeded by the stage alone, apart from the rules' stream: the look never changes the play.
    constexpr std::uint32_t kSeedFactor = 9;
    constexpr std::uint32_t kSeedOffset = 34567;
    constexpr double kDeadEndChance = 0.25;
    std::mt19937 stream(static_cast<std::uint32_t>(stage) * kSeedFactor + kSeedOffset);
    std::uniform_real_distribution<double> draw(0.0, 1.0);
    // East, west, north, south.
    constexpr std::array<std::pair<int, int>, 4> kSteps{{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
    std::vector<MapDeadEnd> ends;
    for (int x = 1; x < MazeManager::kMazeWidth; ++x) {
        for (int y = MazeManager::kMazeHeight - 1; y >= 0; --y) {
            // The draw comes before any look at visibility, so an empty cell draws whether or not
            // a room beside it is visible. Testing visibility first would shift the later draws
            // each time a room is revealed, and the dead ends would jump about the map.
            if (view.NumberAt({x, y}) != MazeManager::kNoRoom || draw(stream) >= kDeadEndChance) {
                continue;
            }
            for (int d = 0; d < static_cast<int>(kSteps.size()); ++d) {
                const MazeView::Cell next{x + kSteps[static_cast<std::size_t>(d)].first,
                                          y + kSteps[static_cast<std::size_t>(d)].second};
                const int number = view.NumberAt(next);
                if (number == view.maze.mazeExitLevelNum) {
                    break;
                }
                if (view.Visible(number)) {
                    ends.push_back({{x, y}, d, next});
                    break;
                }
            }
        }
    }
    return ends;
}

int StepsFromEntrance(const MazeManager& maze, const std::string& roomLabel) {
    using Cell = MazeView::Cell;
    // The view is used for NumberAt alone, so zero scores will do. The table is a named local
    // because the view keeps a reference to it.
    const MazeView::RoomScores none{};
    const MazeView view{maze, none};
    std::optional<Cell> entrance;
    std::optional<Cell> target;
    for (int x = 0; x < MazeManager::kMazeWidth; ++x) {
        for (int y = 0; y < MazeManager::kMazeHeight; ++y) {
            if (view.NumberAt({x, y}) == MazeManager::kEntranceLevelNum) {
                entrance = Cell{x, y};
            }
            if (!roomLabel.empty() && MazeManager::CellLabel(x, y) == roomLabel) {
                target = Cell{x, y};
            }
        }
    }
    // Also the way out for a maze that is not numbered yet, where no cell holds the entrance's
    // number.
    if (!entrance || !target || view.NumberAt(*target) == MazeManager::kNoRoom) {
        return 0;
    }
    // Breadth first along the corridors, which join neighbouring cells either way.
    std::map<Cell, int> steps{{*entrance, 0}};
    std::vector<Cell> frontier{*entrance};
    // Each round handles the cells one step further out, so the target is first met with its
    // smallest count. With corridors (0,1)-(1,1) and (1,1)-(1,2) and the entrance at (0,1), cell
    // (1,1) gets 1 and (1,2), labelled "1b", returns 2.
    while (!frontier.empty()) {
        std::vector<Cell> next;
        for (const Cell& cell : frontier) {
            if (cell == *target) {
                return steps[cell];
            }
            for (const MazeCorridor& c : maze.mazePaths) {
                const Cell a{c.x1, c.y1};
                const Cell b{c.x2, c.y2};
                if (a != cell && b != cell) {
                    continue;
                }
                const Cell other = a == cell ? b : a;
                // emplace adds only cells not met before, which keeps the smaller count and ends
                // the search even when corridors form a loop.
                if (steps.emplace(other, steps[cell] + 1).second) {
                    next.push_back(other);
                }
            }
        }
        frontier = std::move(next);
    }
    return 0;
}

int TutorialPage(int stepsFromEntrance) {
    // By the order a new player reaches the rooms: the goal, the swap and the tougher back tiles
    // in the first three rooms, the maze itself in the fourth, then something new every room or
    // two, the bonus last.
    static const std::map<int, int> pages{{1, 1},   {2, 2},   {3, 3},   {4, 21},  {5, 4},   {6, 5},
                                          {7, 6},   {8, 7},   {10, 8},  {12, 9},  {13, 10}, {14, 11},
                                          {15, 12}, {16, 13}, {17, 14}, {20, 15}, {21, 22}};
    const auto it = pages.find(stepsFromEntrance);
    // Steps 9, 11, 18, 19 and those past 21 have no page. Neither has 0, which StepsFromEntrance
    // returns for the entrance or an unknown label.
    return it == pages.end() ? 0 : it->second;
}

int TutorialPageOf(const MazeManager& maze, const std::string& roomLabel) {
    return TutorialPage(StepsFromEntrance(maze, roomLabel));
}

} // namespace MazeRoute

} // namespace km
