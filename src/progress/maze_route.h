// What the player may see and choose in a stage's maze, from the maze and the room table
// alone, so that every screen (the maze map, the room-complete dialog, the command line) asks
// the same rules without needing another screen loaded. The entrance and every played room
// (best score above 0) are visible, the exit never by itself; a cell is shown when it is
// visible or a corridor joins it to a visible one. Main thread only.
#pragma once

#include "board/game_constants.h"
#include "progress/maze_manager.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace km {

class Player;

class MazeView {
public:
    using Cell = std::pair<int, int>;
    // Best score per room slot of the stage (slot = room number - 1); above 0 means played.
    using RoomScores = std::array<int, GameConstants::kMaxLevelPerStage>;

    // `alsoVisible` (a room just won, not booked yet) counts as played.
    MazeView(const MazeManager& maze, const RoomScores& scores, int alsoVisible = -1)
        : maze(maze), scores(scores), alsoVisible(alsoVisible) {}

    const MazeManager& maze;
    const RoomScores& scores;
    int alsoVisible = -1;

    // The room number of a cell (-1 outside the grid or without a room).
    int NumberAt(Cell cell) const;
    bool Visible(int number) const;
    bool CellVisible(Cell cell) const { return Visible(NumberAt(cell)); }
    // Visible, or joined by a corridor to a visible cell.
    bool CellShown(Cell cell) const;
    bool Shown(int number) const;
    // A corridor joins the two cells and at least one of them is visible.
    bool OpenTo(Cell a, Cell b) const;
    // The cells joined to `number`'s cell that are not visible.
    std::vector<Cell> UnseenNeighbours(int number) const;
    // The one unseen neighbour of `number` when there is exactly one and it is not the exit;
    // else 0. It is the room offered after `number`.
    int OnlyUnseenNeighbour(int number) const;
};

// A dead end drawn on the map: an empty cell beside a visible room, walled off, with a stub of
// corridor from the room. `direction` points from the cell to the room: 0 east, 1 west,
// 2 north (up a row), 3 south.
struct MapDeadEnd {
    MazeView::Cell cell;
    int direction = 0;
    MazeView::Cell room;
};

// A finished stage's figures, for the stage-completed screen.
struct StageSummary {
    int stage = 0;
    int roomsPlayed = 0;
    int rooms = 0; // rooms of the stage
    int stars = 0;
    long long score = 0;
    int shortestPath = 0; // fewest rooms from the entrance to the exit
};

namespace MazeRoute {

// The last stage completed in this run; `stage` 0 until one is.
inline StageSummary lastCompletedStage;
// Set when a stage completes, cleared by the screen that shows it.
inline bool stageCompletedUnseen = false;

// The figures of the profile's current stage from its room table.
StageSummary SummarizeStage(Player& player);
// The stage's exit was chosen: its time and feats are booked, the profile moves to the next
// stage (saved) and lastCompletedStage holds the finished stage's figures.
StageSummary CompleteStage(Player& player);

// The profile's room offered after `room`: nextGameLevel (index from 0) and its label, or 0 and
// an empty label when the maze offers no single next room.
void CalculateNextGameLevel(Player& player, const MazeManager& maze, int room);
// Room `gameLevel` (index from 0) of the current stage becomes the room in progress, with its
// maze label and the room offered after it; a different room's unfinished board is dropped.
void EnterRoom(Player& player, int gameLevel);
// The map's dead ends for a stage: every empty cell of columns 1 on draws once, in map order
// (column by column, each from the top row down), from a stream seeded by the stage alone, so a
// stage always looks the same; a quarter of them turn into a dead end towards their first
// visible neighbour (east, west, north, south), none beside the exit.
std::vector<MapDeadEnd> DeadEnds(const MazeView& view, int stage);
// Rooms on the way from the entrance to the room labelled `roomLabel` (1 beside the entrance);
// 0 for the entrance itself, a label without a room, or no way there.
int StepsFromEntrance(const MazeManager& maze, const std::string& roomLabel);
// The help page shown before a room of stage 1 that is `stepsFromEntrance` rooms in; 0 for none.
// Pages follow the way in rather than the rooms' labels, so every maze of stage 1 teaches them
// in the same order from its first room on.
int TutorialPage(int stepsFromEntrance);
// TutorialPage of the room labelled `roomLabel` in `maze`.
int TutorialPageOf(const MazeManager& maze, const std::string& roomLabel);

} // namespace MazeRoute

} // namespace km
