// The app's side of the player profile: opening it at start-up (save file refreshed or
// restored, hooks that let a board in play save itself), choosing a room of the maze, moving on
// after a win (the next room of the maze's main path, or the next stage at the exit), and the
// "Game" scene that plays the profile's room and books it when won. Main thread only.
#pragma once

#include "progress/maze_manager.h"
#include "progress/player.h"

namespace km {

class GameLayer;
class Scene;

class PlayerSession {
public:
    // Loads the profile (with its upgrades), refreshes or restores qm7save.dat and installs the
    // profile's hooks. Returns the process's profile.
    static Player& Open();
    // The room (number from 1) that follows `roomNumber` on the way from the entrance to the
    // exit; a room in a dead end is followed by the one after its branch. The maze's exit number
    // when the exit comes next; the first room when `roomNumber` is not in the maze.
    static int NextRoomOnMainPath(const MazeManager& maze, int roomNumber);
    // Room `gameLevel` (index from 0) of the current stage becomes the room in progress, with its
    // maze label; a different room's unfinished board is dropped, as choosing it in the maze does.
    static void EnterRoom(Player& player, int gameLevel);
    // After a won room: the next room of the main path, or the first room of the next stage when
    // the exit comes next (the stage is completed). Saved.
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
};

} // namespace km
