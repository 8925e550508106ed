// The app's side of the player profile: opening it at start-up (save file refreshed or
// restored, hooks that let a board in play save itself), choosing a room of the maze, moving on
// after a win (the next room of the maze's main path, or the next stage at the exit), and the
// "Game" scene that plays the profile's room and books it when won. Main thread only.
#pragma once

#include "progress/maze_manager.h"
#include "progress/player.h"
#include "rules/game_constants.h"

#include <array>

namespace km {

class GameLayer;
class Scene;

class PlayerSession {
public:
    // Loads the profile (with its upgrades), refreshes or restores qm7save.dat and installs the
    // profile's hooks. Returns the process's profile.
    static Player& Open();
    // Only the hooks of Open, for a start-up that brings the profile up itself (the loading
    // screen).
    static void InstallHooks();
    // The room (number from 1) that follows `roomNumber` on the way from the entrance to the
    // exit; a room in a dead end is followed by the one after its branch. The maze's exit number
    // when the exit comes next; the first room when `roomNumber` is not in the maze.
    static int NextRoomOnMainPath(const MazeManager& maze, int roomNumber);
    // Best score per room slot of the stage (slot = room number - 1); above 0 means played.
    using RoomScores = std::array<int, GameConstants::kMaxLevelPerStage>;
    // The room (number from 1) that follows the won room `wonRoom` (or the entrance, 0): the one
    // neighbour in the maze not yet seen, when there is exactly one and it is not the exit; else
    // the first room of the main path not yet played; the exit's number once all are played.
    static int NextRoomAfterWin(const MazeManager& maze, const RoomScores& scores, int wonRoom);
    // The room (number from 1) a player starts with when none is named: the profile's room
    // (`gameLevel`, index from 0) when the maze shows it and it is not won yet or its board is in
    // progress; after a won room, the room that follows it; else the room beside the entrance.
    static int StartingRoom(const MazeManager& maze, const RoomScores& scores, int gameLevel,
                            bool boardInProgress);
    // Room `gameLevel` (index from 0) of the current stage becomes the room in progress, with its
    // maze label and the room offered after it (nextGameLevel); a different room's unfinished
    // board is dropped, as choosing it in the maze does.
    static void EnterRoom(Player& player, int gameLevel);
    // The StartingRoom becomes the room in progress (the next stage when every room of the main
    // path is won).
    static void EnterStartingRoom(Player& player);
    // After a won room: the NextRoomAfterWin, or the room beside the entrance of the next stage
    // when the exit comes next (the stage is completed). Saved.
    static void MoveOnAfterWin(Player& player);

    // When true, the "Game" scene plays the profile's room (current stage, gameLevel): filled
    // from the profile before every build, booked when won, then on to the next room. When false
    // it plays the room set with GameScene::SetRoom and leaves the profile alone.
    static void SetPlaysProfileRoom(bool profileRoom);
    static bool PlaysProfileRoom();
    // Builds the "Game" scene as above; returns the board.
    static GameLayer* BuildGameScene(Scene& scene, bool visible);
    // Registers BuildGameScene as the "Game" scene (replacing the plain one).
    static void RegisterGameScene();

private:
    // `room` becomes the room in progress; the exit's number completes the stage and enters the
    // next stage's first room. Saved.
    static void EnterOrCompleteStage(Player& player, int room);
};

} // namespace km
