// The scene director's state table driven headless: deferred requests, the fades through the
// cut-scene covers, the room-complete dialog as the game scene's child state, the restart of
// the game scene through GameLoading, unknown names and the back key.
#include "board/game_layer.h"
#include "board/game_scene.h"
#include "engine/core/game_object.h"
#include "engine/ui/canvas_group.h"
#include "foundation/log_capture.h"
#include "progress/player.h"
#include "shell/tq_cut_scene.h"
#include "shell/tq_dialog.h"
#include "shell/tq_dialog_manager.h"
#include "shell/view_director.h"
#include "shell_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace km::test {
namespace {

// Drives the director through whole scene changes and notes every scene loaded, in order. The list
// of names shows which cover was used, and the build counter tells a rebuilt room from a resumed
// one.
class ViewDirectorTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        Player::Instance();
        // The room is set up headless: the same rules without pictures.
        SceneManager::RegisterScene(ViewDirector::kGameScene, [this](Scene& scene) {
            // Counted here, where the scene is really built, because coming back to a paused room
            // leaves the state name the same as a rebuild does.
            ++gameScenesBuilt;
            GameScene::Build(scene, false);
        });
        listener = SceneManager::AddSceneLoadedListener(
            [this](Scene& scene, LoadSceneMode) { loaded.push_back(scene.name()); });
        // Taken after the scenes and the listener are registered, so that what the director loads
        // is built by this fixture and recorded.
        director = ViewDirector::Instance();
    }

    // Asks for a state and runs until its scene change (and fade) is over.
    void Show(const std::string& state) {
        // The request is only queued, so both conditions are needed: at first the director may not
        // be busy yet while the old state is still current. A failed ASSERT in here leaves Show,
        // not the test that called it.
        director->ChangeState(state);
        ASSERT_TRUE(FramesUntil([&] {
            return !director->IsBusy() && director->GetCurrentStateName() == state;
        })) << state;
    }

    ViewDirector* director = nullptr;
    // Covers and dialogs are recorded too. Tests clear the list before the change they want to
    // look at.
    std::vector<std::string> loaded;
    int listener = 0;
    int gameScenesBuilt = 0;
};

// Two requests in one step are both kept until the frame ends and then handled in turn. Help is
// passed through without its scene being loaded, and Settings is where it stops.
TEST_F(ViewDirectorTest, RequestsWaitForTheEndOfTheFrameAndRunInOrder) {
    EXPECT_EQ(director->GetCurrentStateName(), ViewDirector::fsmInit);
    director->ChangeState(ViewDirector::fsmHelpScene);
    director->ChangeState(ViewDirector::fsmSettingsScene);
    EXPECT_EQ(director->GetCurrentStateName(), ViewDirector::fsmInit)
        << "nothing changes inside the caller's step";
    Frames(1);
    EXPECT_EQ(director->GetCurrentStateName(), ViewDirector::fsmSettingsScene)
        << "the second request decides";
    ASSERT_TRUE(FramesUntil([&] { return !director->IsBusy(); }));
    EXPECT_TRUE(IsLoaded(ViewDirector::kSettingsScene));
    EXPECT_EQ(std::count(loaded.begin(), loaded.end(), std::string(ViewDirector::kHelpScene)), 0)
        << "the later transition takes over from the earlier one";

    // A delay counts game time.
    director->ChangeStateWithDelay(ViewDirector::fsmAchievementScene, 0.5f);
    // Half a second is 30 frames at 60 a second. After 20 frames the old state must still hold,
    // and after 35 the new one must have come.
    Frames(20);
    EXPECT_EQ(director->GetCurrentStateName(), ViewDirector::fsmSettingsScene);
    Frames(15);
    EXPECT_EQ(director->GetCurrentStateName(), ViewDirector::fsmAchievementScene);
}

TEST_F(ViewDirectorTest, AFadeSwitchesTheSceneAtFullCoverAndThenRemovesTheCover) {
    Show(ViewDirector::fsmHelpScene);
    loaded.clear();
    director->ChangeState(ViewDirector::fsmLevelScene);
    // The list was cleared just before, so its first entry is the first scene of this change: the
    // cover, ahead of the level scene.
    ASSERT_TRUE(FramesUntil([&] { return !loaded.empty(); }, 10));
    EXPECT_EQ(loaded.front(), ViewDirector::kCutSceneBlack);
    TQCutScene* cover = FindObjectOfType<TQCutScene>(true);
    ASSERT_NE(cover, nullptr);
    CanvasGroup* group = cover->canvasGroup.Get();
    ASSERT_NE(group, nullptr);
    // Lower than any alpha, so the first comparison in the loop passes.
    float lastAlpha = -1.0f;
    int frames = 0;
    // Watches every frame up to the switch. The limit of 120 ends the loop if the level scene does
    // not come, and the ASSERT after it then fails.
    while (!IsLoaded(ViewDirector::kLevelScene) && frames < 120) {
        EXPECT_GE(group->alpha, lastAlpha) << "the cover only darkens until the switch";
        lastAlpha = group->alpha;
        EXPECT_TRUE(IsLoaded(ViewDirector::kHelpScene)) << "the old scene stays until full cover";
        Frames(1);
        ++frames;
    }
    ASSERT_TRUE(IsLoaded(ViewDirector::kLevelScene));
    EXPECT_FALSE(IsLoaded(ViewDirector::kHelpScene));
    // Half a second is 30 frames; the range from 28 to 34 leaves room for rounding and for the
    // frames the load itself takes.
    EXPECT_GE(frames, 28) << "half a second of fade-in";
    EXPECT_LE(frames, 34);
    EXPECT_TRUE(FramesUntil([] { return FindObjectOfType<TQCutScene>(true) == nullptr; }, 40))
        << "the cover fades out and goes";

    // The main menu: through the logo cover from another state, loaded by nobody right after
    // the loading screen.
    loaded.clear();
    Show(ViewDirector::fsmMainMenu);
    EXPECT_EQ(loaded, (std::vector<std::string>{ViewDirector::kCutSceneLogo, ViewDirector::kMainMenuScene}));
    // Goes to the state machine directly instead of through the queue, to put the director in the
    // loading state at once. The list is cleared afterwards, so only the step to the menu is
    // recorded.
    director->fsm.ChangeState(ViewDirector::fsmLoadingScene);
    loaded.clear();
    Show(ViewDirector::fsmMainMenu);
    EXPECT_TRUE(loaded.empty()) << "the loading screen prepares the main menu itself";
    // The mark is used up on entering the menu, so a later visit from another state loads the
    // scene again.
    EXPECT_FALSE(director->fsmFromLoadingSceneState);
}

TEST_F(ViewDirectorTest, ALaunchStraightIntoASceneSkipsTheBlackFadeOnce) {
    // Holds for one change only: the level scene comes without a cover, and the next change to
    // Help has its black cover again.
    director->SkipNextBlackCover();
    director->ChangeState(ViewDirector::fsmLevelScene);
    ASSERT_TRUE(FramesUntil([&] { return !loaded.empty(); }, 10));
    EXPECT_EQ(loaded, (std::vector<std::string>{ViewDirector::kLevelScene})) << "no cover at launch";
    EXPECT_EQ(FindObjectOfType<TQCutScene>(true), nullptr);
    loaded.clear();
    Show(ViewDirector::fsmHelpScene);
    ASSERT_FALSE(loaded.empty());
    EXPECT_EQ(loaded.front(), ViewDirector::kCutSceneBlack) << "later changes fade as before";
}

TEST_F(ViewDirectorTest, TheRoomCompleteDialogIsAChildOfTheGameScene) {
    Show(ViewDirector::fsmGameScene);
    ASSERT_EQ(gameScenesBuilt, 1);
    // Kept for comparing later: the same pointer after the dialog has opened means the room was
    // not rebuilt.
    GameLayer* layer = GameLayer::Instance();
    ASSERT_NE(layer, nullptr);

    Show(ViewDirector::fsmLevelCompleteDialog);
    // The current state is the dialog, yet its parent counts as active too; that is why the room's
    // scene stays loaded.
    EXPECT_TRUE(director->fsm.IsStateActive(ViewDirector::fsmGameScene));
    EXPECT_TRUE(IsLoaded(ViewDirector::kLevelCompleteDialogScene));
    EXPECT_TRUE(IsLoaded(ViewDirector::kGameScene)) << "the room stays under the dialog";
    EXPECT_EQ(GameLayer::Instance(), layer);
    EXPECT_FALSE(layer->fsm.IsRunning()) << "the room is paused";

    Show(ViewDirector::fsmGameScene);
    // The dialog scene gets one more frame to unload after the state has changed.
    Frames(1);
    EXPECT_FALSE(IsLoaded(ViewDirector::kLevelCompleteDialogScene));
    EXPECT_EQ(gameScenesBuilt, 1) << "back to the room without rebuilding it";
    EXPECT_TRUE(layer->fsm.IsRunning());

    // Leaving the dialog for the menu: resumed and unloaded first, then the menu.
    Show(ViewDirector::fsmLevelCompleteDialog);
    loaded.clear();
    director->ChangeState(ViewDirector::fsmMainMenu);
    // One frame is enough to leave the child state and set the room running again, well before the
    // menu has replaced it.
    Frames(1);
    EXPECT_TRUE(layer->fsm.IsRunning());
    ASSERT_TRUE(FramesUntil([&] { return IsLoaded(ViewDirector::kMainMenuScene); }));
    EXPECT_FALSE(IsLoaded(ViewDirector::kLevelCompleteDialogScene));
    EXPECT_FALSE(IsLoaded(ViewDirector::kGameScene));

    // Straight from the menu into the child: the dialog waits for the room behind the cover.
    Show(ViewDirector::fsmLevelCompleteDialog);
    EXPECT_TRUE(IsLoaded(ViewDirector::kGameScene));
    EXPECT_TRUE(IsLoaded(ViewDirector::kLevelCompleteDialogScene));
    ASSERT_NE(GameLayer::Instance(), nullptr);
    // Entering the child from outside enters its parent first, so the room is built and then
    // paused just as when the dialog opens during play.
    EXPECT_FALSE(GameLayer::Instance()->fsm.IsRunning());
}

TEST_F(ViewDirectorTest, ARestartRebuildsTheGameSceneThroughGameLoading) {
    Show(ViewDirector::fsmGameScene);
    Show(ViewDirector::fsmGameScene);
    EXPECT_EQ(gameScenesBuilt, 1) << "asking for the current state does nothing";

    loaded.clear();
    director->ChangeState(ViewDirector::fsmNewGame);
    // Two frames are too short for a fade, so the room can be gone by now only if this step uses
    // no cover.
    Frames(2);
    EXPECT_EQ(director->GetCurrentStateName(), ViewDirector::fsmGameLoading);
    EXPECT_TRUE(IsLoaded(ViewDirector::kGameLoadingScene));
    EXPECT_FALSE(IsLoaded(ViewDirector::kGameScene)) << "the light scene replaces the room at once";
    ASSERT_TRUE(FramesUntil([&] { return gameScenesBuilt == 2; }, 200));
    EXPECT_EQ(director->GetCurrentStateName(), ViewDirector::fsmGameScene);
    // The way in is uncovered and the way out is not: the loading scene comes alone, then the
    // black cover, then the new room.
    EXPECT_EQ(loaded, (std::vector<std::string>{ViewDirector::kGameLoadingScene, ViewDirector::kCutSceneBlack,
                                                ViewDirector::kGameScene}));

    // From the room-complete dialog the whole way runs.
    Show(ViewDirector::fsmLevelCompleteDialog);
    director->ChangeState(ViewDirector::fsmNewGame);
    // Waits for the build and the end of the fade together, as the third room is already built
    // while the cover is still clearing.
    ASSERT_TRUE(FramesUntil([&] { return gameScenesBuilt == 3 && !director->IsBusy(); }, 300));
    EXPECT_FALSE(IsLoaded(ViewDirector::kLevelCompleteDialogScene));
    ASSERT_NE(GameLayer::Instance(), nullptr);
    // The dialog had paused the old room, and the new one must not take that over.
    EXPECT_TRUE(GameLayer::Instance()->fsm.IsRunning());
}

TEST_F(ViewDirectorTest, AnUnknownNameIsOneLogLineAndNoChange) {
    Show(ViewDirector::fsmHelpScene);
    // Starts after Show, so lines from the change to Help are not counted and the total of one
    // below is exact.
    LogCapture log;
    director->ChangeState("fsmNoSuchScene");
    // The name is looked up when the queued request is handled, not in the call, so frames must
    // pass before checking.
    Frames(3);
    EXPECT_EQ(director->GetCurrentStateName(), ViewDirector::fsmHelpScene);
    EXPECT_TRUE(IsLoaded(ViewDirector::kHelpScene));
    EXPECT_EQ(log.StartingWith("[FSM PROBLEM]").size(), 1u);
    EXPECT_EQ(log.lines.size(), 1u) << "and nothing else";
    EXPECT_EQ(ViewDirector::StateForScene("NoSuchScene"), "");
}

TEST_F(ViewDirectorTest, EscapeClosesADialogGoesBackOrAsksToQuit) {
    Show(ViewDirector::fsmMainMenu);
    PressKey(Key::ESCAPE);
    TQDialogManager* dialogs = TQDialogManager::Instance();
    // The name is known as soon as the dialog is pushed; its object comes later, hence the wait
    // that follows.
    ASSERT_EQ(dialogs->TopName(), ViewDirector::kExitDialog);
    ASSERT_TRUE(FramesUntil([&] { return dialogs->TopDialog() && dialogs->TopDialog()->IsOpen(); }));
    EXPECT_TRUE(ExitDialog::showing);
    PressKey(Key::ESCAPE);
    EXPECT_TRUE(dialogs->IsEmpty()) << "Escape backs out of the open dialog";
    EXPECT_FALSE(ExitDialog::showing);
    // Closing empties the stack at once, while the scene needs some frames to unload.
    Frames(20);
    EXPECT_FALSE(IsLoaded(ViewDirector::kExitDialog));

    // A screen with a way back goes back; a key during the fade does nothing.
    Show(ViewDirector::fsmHelpScene);
    PressKey(Key::ESCAPE);
    // The state name changes before the fade is over, so this is the menu with the cover still at
    // work.
    EXPECT_EQ(director->GetCurrentStateName(), ViewDirector::fsmMainMenu);
    PressKey(Key::ESCAPE);
    // On a settled menu this key would open the exit dialog; during the fade the stack must stay
    // empty.
    EXPECT_TRUE(dialogs->IsEmpty());
    ASSERT_TRUE(FramesUntil([&] { return !director->IsBusy(); }));
    EXPECT_TRUE(IsLoaded(ViewDirector::kMainMenuScene));

    // The close button asks through the same dialog; pressed again while it asks, it means it.
    EXPECT_TRUE(ViewDirector::HandleCloseRequest());
    // True means the game stays open and asks, false lets it close. The second request gets false
    // even though the exit dialog has only been pushed and is still loading.
    EXPECT_FALSE(ViewDirector::HandleCloseRequest()) << "asked for and not open yet: close";
    ASSERT_TRUE(FramesUntil([&] { return ExitDialog::showing; }));
    // The answer is the same once the dialog is showing: a repeated request counts as a yes.
    EXPECT_FALSE(ViewDirector::HandleCloseRequest());
}

} // namespace
} // namespace km::test
