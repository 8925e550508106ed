// The "Game" scene: one room on screen, its board centred under the camera. The room is the
// one chosen with SetRoom (the profile's stage and room, or the command line's).
// Shown in a window, the scene's root component picks the room's look when it is created: one
// of the background pictures (the first one tinted with one of three colours), two or three of
// its ambient effects, and the title wall that shows the stage and room. These draws come from
// the effects' own generator, so the room's seeded game is the same with or without them.
#pragma once

#include "board/player_room_link.h"
#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/object_ref.h"

#include <string>
#include <vector>

namespace km {

class GameLayer;
class GameObject;
class Scene;
class SpriteRenderer;

class GameScene : public Component {
public:
    // The game scene's root component while a shown room is loaded.
    static GameScene* Instance();

    // Sprite names of the background pictures, and the tints of the first one.
    std::vector<std::string> backgroundImages;
    ObjectRef<SpriteRenderer> backgroundImage;
    std::vector<ObjectRef<GameObject>> gameSceneEffects;
    // The tile colours by subtype (index 0 neutral), as the board's tiles use them.
    std::vector<Color> subTypeColors;
    int backgroundIndex = -1;
    Color backgroundTint = Color::kWhite;
    int effectsShown = 0;

    // The save of the board in play (for the scene's controls).
    void SaveGameScene();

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

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    static GameScene* BuildRoot(Scene& scene);
    void PickBackground();
    void PickEffects();
};

} // namespace km
