// Registers every scene of the shell with the scene manager: the loading screen, the main
// menu, the screens reached from it, the game loading scene and the default game scene, the
// cut-scene covers and the dialogs. Screens whose content comes later show their title, a
// line on what they will hold and a way back.
#pragma once

#include "engine/core/component.h"

namespace km {

// The light scene between two game scenes: asks for the game scene 0.1 s after it starts.
class GameLoading : public Component {
public:
    static constexpr float kDelaySeconds = 0.1f;
    void LoadGameScene();

protected:
    void Awake() override;
    void Start() override;
};

// Flags the other screens read when they open (set by the buttons that lead there).
struct ShellScreenFlags {
    // The stage-completed screen shows only the player's rooms (the main menu's Show room).
    static inline bool onlyShowRoom = false;
    // The help screen shows this page only (0: all pages) and leads on into the room.
    static inline int showPage = 0;
};

class ShellScenes {
public:
    static void RegisterAll();
    // The game scene with the director's hooks: a reset asks for "fsmNewGame", a won room for
    // the room-complete dialog.
    static void BuildGameScene(Scene& scene);
    // The room the level select's Play button and the main menu's Continue button lead to:
    // the continue dialog when the room has a saved board, else the room.
    static void PlayRoomInProgress();
};

} // namespace km
