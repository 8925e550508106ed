/*
 * Turns requests for a named state into scene changes. A request waits for the end of the frame or
 * for its delay, then switches the state machine, and the new state's enter function usually
 * starts asyncLoadScene. That routine loads the scene directly or first adds a cut scene, which
 * makes the switch behind its cover. Two counters tie this together: pendingRequests for work
 * still waiting, and transitions for covers under way, which the level-complete dialog waits out.
 * Awake has to fill the machine before any request is carried out.
 */
#include "shell/view_director.h"

#include "board/game_layer.h"
#include "engine/core/async_operation.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/input/input.h"
#include "shell/loading.h"
#include "shell/shell_dialogs.h"
#include "shell/tq_cut_scene.h"
#include "shell/tq_dialog.h"
#include "shell/tq_dialog_manager.h"

#include <array>
#include <utility>

namespace km {

namespace {

struct SceneState {
    const char* scene;
    const char* state;
};

// Every scene the director shows, with its state, in the order of the table.
constexpr std::array<SceneState, 13> kScenes{{
    {ViewDirector::kLoadingScene, ViewDirector::fsmLoadingScene},
    {ViewDirector::kMainMenuScene, ViewDirector::fsmMainMenu},
    {ViewDirector::kLevelScene, ViewDirector::fsmLevelScene},
    {ViewDirector::kLeaderBoardScene, ViewDirector::fsmLeaderBoardScene},
    {ViewDirector::kRankingScene, ViewDirector::fsmRankingScene},
    {ViewDirector::kStageCompletedScene, ViewDirector::fsmStageCompletedScene},
    {ViewDirector::kSettingsScene, ViewDirector::fsmSettingsScene},
    {ViewDirector::kAchievementScene, ViewDirector::fsmAchievementScene},
    {ViewDirector::kHelpScene, ViewDirector::fsmHelpScene},
    {ViewDirector::kGameLoadingScene, ViewDirector::fsmGameLoading},
    {ViewDirector::kGameScene, ViewDirector::fsmGameScene},
    {ViewDirector::kLevelCompleteDialogScene, ViewDirector::fsmLevelCompleteDialog},
    {ViewDirector::kLevelGeneratorScene, ViewDirector::fsmLevelGeneratorScene},
}};

} // namespace

// The match is exact, including case; a scene outside the table gives an empty string.
std::string ViewDirector::StateForScene(std::string_view sceneName) {
    for (const SceneState& entry : kScenes) {
        if (sceneName == entry.scene) {
            return entry.state;
        }
    }
    return {};
}

std::vector<std::string> ViewDirector::SceneNames() {
    std::vector<std::string> names;
    for (const SceneState& entry : kScenes) {
        names.emplace_back(entry.scene);
    }
    return names;
}

void ViewDirector::Awake() {
    SetupFSM();
}

void ViewDirector::Update() {
    // The machine runs first, so the back key is judged by the state this update leaves behind.
    fsm.FSMUpdate();
    AndroidBackKeyPressed();
}

void ViewDirector::SetupFSM() {
    // Starting from an empty machine means that a repeated call does not add the states twice.
    fsm = FSM();
    // The handlers are bound to this object. An empty parent means a top-level state, and a state
    // without an exit function leaves its exit selector unset.
    auto add = [this](const char* name, void (ViewDirector::*enter)(), void (ViewDirector::*exit)() = nullptr,
                      const char* parent = "") {
        FSMState state;
        state.stateName = name;
        state.parentStateName = parent;
        state.onEnterSelector = FSMState::Bind(this, enter);
        if (exit) {
            state.onExitSelector = FSMState::Bind(this, exit);
        }
        fsm.AddState(std::move(state));
    };
    add(fsmInit, &ViewDirector::fsmInitOnEnter);
    add(fsmLoadingScene, &ViewDirector::fsmLoadingSceneOnEnter);
    add(fsmMainMenu, &ViewDirector::fsmMainMenuOnEnter);
    add(fsmLevelScene, &ViewDirector::fsmLevelSceneOnEnter);
    add(fsmLeaderBoardScene, &ViewDirector::fsmLeaderBoardSceneOnEnter);
    add(fsmRankingScene, &ViewDirector::fsmRankingSceneOnEnter);
    add(fsmStageCompletedScene, &ViewDirector::fsmStageCompletedSceneOnEnter);
    add(fsmSettingsScene, &ViewDirector::fsmSettingsSceneOnEnter);
    add(fsmAchievementScene, &ViewDirector::fsmAchievementSceneOnEnter);
    add(fsmHelpScene, &ViewDirector::fsmHelpSceneOnEnter);
    add(fsmGameLoading, &ViewDirector::fsmGameLoadingOnEnter);
    add(fsmGameScene, &ViewDirector::fsmGameSceneOnEnter, &ViewDirector::fsmGameSceneOnExit);
    // The one state with a parent: it lies inside the game scene's state, because its dialog is
    // added on top of the room instead of replacing it.
    add(fsmLevelCompleteDialog, &ViewDirector::fsmLevelCompleteDialogOnEnter,
        &ViewDirector::fsmLevelCompleteDialogOnExit, fsmGameScene);
    add(fsmNewGame, &ViewDirector::fsmNewGameOnEnter);
    add(fsmLevelGeneratorScene, &ViewDirector::fsmLevelGeneratorSceneOnEnter);
}

void ViewDirector::ChangeState(const std::string& aStateName) {
    // Raised here and not inside the routine, so the request counts from the moment of the call.
    ++pendingRequests;
    // The lambda captures nothing on purpose: it is a temporary, and captures would dangle once
    // the routine is suspended. Parameters are kept in the routine's own frame, so the name is
    // passed by value.
    StartCoroutine([](ViewDirector* self, std::string name) -> Routine {
        co_await WaitForEndOfFrame();
        // Lowered before the change, so the enter function does not find its own request still
        // pending.
        --self->pendingRequests;
        self->fsm.ChangeState(name);
    }(this, aStateName));
}

// A later request does not replace this one. After a request for one state with a delay of 2 and a
// plain request for another, the plain one is carried out first and the delayed one still follows.
void ViewDirector::ChangeStateWithDelay(const std::string& aStateName, float delay) {
    ++pendingRequests;
    StartCoroutine([](ViewDirector* self, std::string name, float seconds) -> Routine {
        co_await WaitForSeconds(seconds);
        --self->pendingRequests;
        self->fsm.ChangeState(name);
    }(this, aStateName, delay));
}

// Waits for the end of the frame as ChangeState does, but is not counted in pendingRequests.
void ViewDirector::ExitState() {
    StartCoroutine([](ViewDirector* self) -> Routine {
        co_await WaitForEndOfFrame();
        self->fsm.ExitState();
    }(this));
}

void ViewDirector::fsmLoadScene(const std::string& sceneName, CUTSCENE cutScene) {
    StartCoroutine(asyncLoadScene(sceneName, cutScene));
}

// The name is taken by value because the routine can outlive the string its caller passed by
// reference.
Routine ViewDirector::asyncLoadScene(std::string sceneName, CUTSCENE cutScene) {
    // Numbered before any wait, so the serials follow the order in which the loads began; direct
    // loads use one up too.
    const int serial = ++transitionSerial;
    // A launch straight into a scene has nothing on screen to fade from.
    if (std::exchange(skipNextBlackCover, false) && cutScene == CUTSCENE::BLACK) {
        // The first load of any kind spends the flag, but only a black cover is dropped for it; a
        // logo cover still shows.
        cutScene = CUTSCENE::NONE;
    }
    if (cutScene == CUTSCENE::NONE) {
        // Dialogs of the old scene close with it, through the stack.
        if (TQDialogManager* dialogs = TQDialogManager::ExistingInstance(); dialogs && !dialogs->IsEmpty()) {
            dialogs->PopAllDialogs();
        }
        SceneManager::LoadScene(sceneName);
        co_return;
    }
    const std::string cutName = cutScene == CUTSCENE::LOGO ? kCutSceneLogo : kCutSceneBlack;
    std::shared_ptr<AsyncOperation> load = SceneManager::LoadSceneAsync(cutName, LoadSceneMode::ADDITIVE);
    // Without a cut scene to load, the target is loaded plainly and transitions is never raised.
    if (!load) {
        SceneManager::LoadScene(sceneName);
        co_return;
    }
    // From here on, leaving without a cover must lower the count again, or the level-complete
    // dialog would wait for ever. After the hand-over to a cover the count is still up.
    ++transitions;
    // The wait is a named local, not a temporary of the co_await: gcc 12 destroyed that
    // temporary (and the shared pointer it held) twice when the routine ended.
    auto loaded = WaitUntil([operation = load.get()] { return operation->isDone(); });
    // The condition holds a raw pointer; the shared pointer in load lives in this routine's frame
    // and keeps the operation alive through the wait.
    co_await loaded;
    TQCutScene* cover = TQCutScene::FindUnclaimed(cutName);
    if (!cover) {
        TQDebug::LogProblem("ViewDirector: the cut scene " + cutName + " has no TQCutScene");
        --transitions;
        co_return;
    }
    // Marked before its transition starts, so that a second cut scene of the same name finds its
    // own cover and not this one.
    cover->claimed = true;
    StartCoroutine(cover->TransitToScene(sceneName, serial));
}

void ViewDirector::fsmLoadingSceneOnEnter() {
    // Tells the main menu's enter function that this state came before it, so that it does not
    // load the menu itself.
    fsmFromLoadingSceneState = true;
    if (GameObject* object = SceneManager::FindObject(kLoadingScene)) {
        if (auto* loading = object->GetComponent<Loading>()) {
            loading->LoadNextScene();
        }
    }
}

// The first entry after the loading state only spends the flag. A later entry finds it down and
// loads the menu behind the logo.
void ViewDirector::fsmMainMenuOnEnter() {
    if (!fsmFromLoadingSceneState) {
        fsmLoadScene(kMainMenuScene, CUTSCENE::LOGO);
    } else {
        fsmFromLoadingSceneState = false;
    }
}

void ViewDirector::fsmLevelSceneOnEnter() {
    fsmLoadScene(kLevelScene, CUTSCENE::BLACK);
}
void ViewDirector::fsmLeaderBoardSceneOnEnter() {
    fsmLoadScene(kLeaderBoardScene, CUTSCENE::BLACK);
}
void ViewDirector::fsmRankingSceneOnEnter() {
    fsmLoadScene(kRankingScene, CUTSCENE::BLACK);
}
void ViewDirector::fsmStageCompletedSceneOnEnter() {
    fsmLoadScene(kStageCompletedScene, CUTSCENE::BLACK);
}
void ViewDirector::fsmSettingsSceneOnEnter() {
    fsmLoadScene(kSettingsScene, CUTSCENE::BLACK);
}
void ViewDirector::fsmAchievementSceneOnEnter() {
    fsmLoadScene(kAchievementScene, CUTSCENE::BLACK);
}
void ViewDirector::fsmHelpSceneOnEnter() {
    fsmLoadScene(kHelpScene, CUTSCENE::BLACK);
}
// With no cover, asyncLoadScene takes its direct path, which also closes any open dialogs.
void ViewDirector::fsmGameLoadingOnEnter() {
    fsmLoadScene(kGameLoadingScene, CUTSCENE::NONE);
}
void ViewDirector::fsmGameSceneOnEnter() {
    fsmLoadScene(kGameScene, CUTSCENE::BLACK);
}
void ViewDirector::fsmLevelGeneratorSceneOnEnter() {
    fsmLoadScene(kLevelGeneratorScene, CUTSCENE::BLACK);
}

void ViewDirector::fsmGameSceneOnExit() {
    // The ad manager sees the room go and takes its banner away itself.
}

void ViewDirector::fsmLevelCompleteDialogOnEnter() {
    // No cover is under way, so the room is already in place and can be paused at once.
    if (transitions == 0) {
        if (GameLayer* layer = GameLayer::Instance()) {
            layer->Paused(true);
        }
        SceneManager::LoadScene(kLevelCompleteDialogScene, LoadSceneMode::ADDITIVE);
        return;
    }
    // Entered together with its parent (straight from another scene): the room's scene is still
    // on its way behind the cover, and would replace a dialog added now.
    ++pendingRequests;
    StartCoroutine([](ViewDirector* self) -> Routine {
        auto coverGone = WaitUntil([self] { return self->transitions == 0; });
        co_await coverGone;
        --self->pendingRequests;
        // The state may have changed during the wait; then neither the pause nor the dialog is
        // wanted any more.
        if (self->fsm.GetCurrentStateName() == fsmLevelCompleteDialog) {
            if (GameLayer* layer = GameLayer::Instance()) {
                layer->Paused(true);
            }
            SceneManager::LoadScene(kLevelCompleteDialogScene, LoadSceneMode::ADDITIVE);
        }
    }(this));
}

// This also runs when the state is left before its dialog was added, so the scene is looked up
// before it is unloaded.
void ViewDirector::fsmLevelCompleteDialogOnExit() {
    if (GameLayer* layer = GameLayer::Instance()) {
        layer->Paused(false);
    }
    if (SceneManager::GetSceneByName(kLevelCompleteDialogScene)) {
        SceneManager::UnloadSceneAsync(kLevelCompleteDialogScene);
    }
}

// A state that only passes on. It changes the machine directly, without the wait for the end of
// the frame that ChangeState would add.
void ViewDirector::fsmNewGameOnEnter() {
    fsm.ChangeState(fsmGameLoading);
}

// The press goes to the first taker: an open dialog, then a back handler on an active root object,
// and last the exit dialog.
void ViewDirector::AndroidBackKeyPressed() {
    // A key press while a scene is being switched would act on the scene that is going away.
    if (!Input::backKeyPressed() || IsBusy()) {
        return;
    }
    // The loading screen holds every scene load until the menu is ready: nothing to open yet.
    const std::string state = fsm.GetCurrentStateName();
    if (state == fsmInit || state == fsmLoadingScene) {
        return;
    }
    TQDialogManager* dialogs = TQDialogManager::Instance();
    if (!dialogs->IsEmpty()) {
        // Escape backs out of the open dialog, as a tap beside it would.
        if (TQDialog* top = dialogs->TopDialog(); top && top->IsOpen() && top->ClickBackgroundClose) {
            dialogs->PopDialog();
        }
        // The press is used up even when the top dialog does not close, so nothing beneath it
        // reacts.
        return;
    }
    if (ExitDialog::showing) {
        return;
    }
    // The room stays loaded under the level-complete dialog, so its back handler could still be
    // found; in that state the search is skipped and the exit dialog comes up.
    if (state != fsmLevelCompleteDialog) {
        for (Scene* scene : SceneManager::AllScenes()) {
            for (GameObject* root : scene->GetRootGameObjects()) {
                // Only root objects are asked, so a target on a child is not found. The first
                // match ends the search at once, as its handler may change the very scenes being
                // walked.
                if (auto* target = root->GetComponent<BackKeyTarget>();
                    target && target->onBack && root->activeInHierarchy()) {
                    target->onBack();
                    return;
                }
            }
        }
    }
    dialogs->PushDialog(kExitDialog);
}

// True means the window stays open and the player is asked; false lets it close.
bool ViewDirector::HandleCloseRequest() {
    // A second press of the close button while it asks means it.
    // Before the menus are up, or when the dialog has been asked for and not come yet, the
    // window simply closes.
    const ViewDirector* director = ExistingInstance();
    const std::string state = director ? director->GetCurrentStateName() : std::string();
    TQDialogManager* dialogs = TQDialogManager::Instance();
    // An empty state stands for no director as well. The name on top of the stack covers an exit
    // dialog that was pushed but is not showing yet.
    if (ExitDialog::showing || state.empty() || state == fsmInit || state == fsmLoadingScene ||
        dialogs->TopName() == kExitDialog) {
        return false;
    }
    dialogs->PushDialog(kExitDialog);
    return true;
}

} // namespace km
