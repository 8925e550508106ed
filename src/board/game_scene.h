// The "Game" scene: one room on screen, its board centred under the camera. The room is the
// one chosen with SetRoom (the profile's stage and room, or the command line's).
#pragma once

#include "board/player_room_link.h"

namespace km {

class GameLayer;
class Scene;

class GameScene {
public:
    static constexpr const char* kSceneName = "Game";
    // The camera shows at least this much of the world (a 9 x 12 board and a margin).
    static constexpr float kViewWidth = 10.0f;
    static constexpr float kViewHeight = 13.5f;

    // Registers the scene with SceneManager (again: replaces it).
    static void Register();
    // The room the next "Game" scene plays: stage from 1, room index from 0.
    static void SetRoom(int stage, int gameLevel);
    static PlayerRoomLink& NextRoom();
    // Builds the room's objects into the scene being built; returns the controller.
    static GameLayer* Build(Scene& scene, bool visible);
};

} // namespace km
