// Which full-screen scene the game shows. The director lives for the whole run and owns the
// scene state machine: every part of the game moves between scenes only by asking for a state
// by name, and the change happens at the end of the frame (or after a delay of game time),
// requests of one frame in the order made. Entering a state loads its scene, most of them
// through a short fade over a cut-scene cover. The room-complete dialog is a child state of
// the game scene (the room stays loaded and paused under it); a restart of the game scene goes
// through "fsmNewGame" and the light "GameLoading" scene. An unknown name is one log line and
// no change. Escape (the back key) closes an open dialog, goes back from a screen that has a
// way back, and otherwise opens the exit dialog; the window's close button asks the same way.
#pragma once

#include "engine/core/singleton_component.h"
#include "foundation/fsm.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace km {

class ViewDirector : public SingletonComponent<ViewDirector> {
public:
    enum class CUTSCENE { NONE = 0, BLACK = 1, LOGO = 2 };

    static constexpr const char* fsmInit = "fsmInit";
    static constexpr const char* fsmLoadingScene = "fsmLoadingScene";
    static constexpr const char* fsmMainMenu = "fsmMainMenu";
    static constexpr const char* fsmLevelScene = "fsmLevelScene";
    static constexpr const char* fsmLeaderBoardScene = "fsmLeaderBoardScene";
    static constexpr const char* fsmRankingScene = "fsmRankingScene";
    static constexpr const char* fsmStageCompletedScene = "fsmStageCompletedScene";
    static constexpr const char* fsmSettingsScene = "fsmSettingsScene";
    static constexpr const char* fsmAchievementScene = "fsmAchievementScene";
    static constexpr const char* fsmHelpScene = "fsmHelpScene";
    static constexpr const char* fsmGameLoading = "fsmGameLoading";
    static constexpr const char* fsmGameScene = "fsmGameScene";
    static constexpr const char* fsmLevelCompleteDialog = "fsmLevelCompleteDialog";
    static constexpr const char* fsmNewGame = "fsmNewGame";
    // The level designer's workbench: reached from the main menu in a debug build or run.
    static constexpr const char* fsmLevelGeneratorScene = "fsmLevelGeneratorScene";

    static constexpr const char* kLoadingScene = "Loading";
    static constexpr const char* kMainMenuScene = "MainMenu";
    static constexpr const char* kLevelScene = "LevelScene";
    static constexpr const char* kLeaderBoardScene = "LeaderBoardScene";
    static constexpr const char* kRankingScene = "RankingScene";
    static constexpr const char* kStageCompletedScene = "StageCompletedScene";
    static constexpr const char* kSettingsScene = "SettingsScene";
    static constexpr const char* kAchievementScene = "AchievementScene";
    static constexpr const char* kHelpScene = "HelpScene";
    static constexpr const char* kGameLoadingScene = "GameLoading";
    static constexpr const char* kGameScene = "GameScene";
    static constexpr const char* kLevelCompleteDialogScene = "LevelCompleteDialog";
    static constexpr const char* kLevelGeneratorScene = "LevelGeneratorScene";
    static constexpr const char* kCutSceneBlack = "CutScene_Black";
    static constexpr const char* kCutSceneLogo = "CutScene_Logo";
    static constexpr const char* kExitDialog = "ExitDialog";

    FSM fsm;
    bool fsmFromLoadingSceneState = false;

    void ChangeState(const std::string& aStateName);
    void ChangeStateWithDelay(const std::string& aStateName, float delay);
    void ExitState();
    std::string GetCurrentStateName() const { return fsm.GetCurrentStateName(); }
    void fsmLoadScene(const std::string& sceneName, CUTSCENE cutScene);
    Routine asyncLoadScene(std::string sceneName, CUTSCENE cutScene);
    void AndroidBackKeyPressed();
    void SetupFSM();

    // Scene changes asked for but not carried out yet, and cut-scene transitions under way.
    bool IsBusy() const { return pendingRequests > 0 || transitions > 0; }
    // The next scene change that would fade through black loads at once instead (a launch
    // straight into a scene: the window is still empty).
    void SkipNextBlackCover() { skipNextBlackCover = true; }
    // The state that shows a scene ("MainMenu" -> "fsmMainMenu"), empty for none; and every
    // scene the director shows, in the order of its table.
    static std::string StateForScene(std::string_view sceneName);
    static std::vector<std::string> SceneNames();
    // Installed by the app: the window's close button asks through the exit dialog.
    static bool HandleCloseRequest();

    // State handlers (the state table's).
    void fsmInitOnEnter() {}
    void fsmLoadingSceneOnEnter();
    void fsmMainMenuOnEnter();
    void fsmLevelSceneOnEnter();
    void fsmLeaderBoardSceneOnEnter();
    void fsmRankingSceneOnEnter();
    void fsmStageCompletedSceneOnEnter();
    void fsmSettingsSceneOnEnter();
    void fsmAchievementSceneOnEnter();
    void fsmHelpSceneOnEnter();
    void fsmGameLoadingOnEnter();
    void fsmGameSceneOnEnter();
    void fsmGameSceneOnExit();
    void fsmLevelCompleteDialogOnEnter();
    void fsmLevelCompleteDialogOnExit();
    void fsmNewGameOnEnter();
    void fsmLevelGeneratorSceneOnEnter();

protected:
    void Awake() override;
    void Update() override;

private:
    friend class TQCutScene;
    bool IsLatestTransition(int serial) const { return serial == transitionSerial; }
    void TransitionEnded() { --transitions; }

    int pendingRequests = 0;
    int transitions = 0;
    bool skipNextBlackCover = false;
    int transitionSerial = 0;
};

// Put on a scene's root: Escape runs `onBack` while that scene is shown and no dialog is open.
class BackKeyTarget : public Component {
public:
    std::function<void()> onBack;
};

} // namespace km
