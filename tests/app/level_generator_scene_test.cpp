// The workbench headless: a generated room drawn layer by layer, its seed giving the same room
// again, played at once without the player's profile seeing it, and a job run from the scene
// into the data folder.
#include "app/level_generator_scene.h"

#include "board/game_layer.h"
#include "board/game_params.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/headless/headless_platform.h"
#include "engine/input/input.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/storage/app_preferences.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/text_input.h"
#include "foundation/tq_storage.h"
#include "levels/game_layout.h"
#include "levels/tools/level_export_jobs.h"
#include "levels/tools/level_job_runner.h"
#include "levels/tools/level_verifier.h"
#include "progress/player.h"
#include "shell/game_gui.h"
#include "shell/main_scene.h"
#include "shell/tq_localization_manager.h"
#include "shell/view_director.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace km {
namespace {

// Works the level generator scene by key presses and direct calls, then checks the preview, the
// level strings and the files that come out. Injected text takes effect when a frame runs, so
// presses are followed by RunFrames. The room, the switch for new kinds and the job runner are
// static members of the scene and outlast a single scene object, which is why tests put the switch
// back and TearDown waits for the runner. The preview is one flat list of cells, and this constant
// is the length of one layer's share of it, 9 cells for each row.
constexpr int kCellsPerLayer = 9 * LevelGeneratorScene::kPreviewRows;

class LevelGeneratorSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application::ResetForTests();
        Random::InitState(5);
        ParticleSystem::ResetSeeds();
        // The process id keeps test programs that run at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("keymaze-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        Paths::SetDataFolder(folder);
        AppPreferences::ResetForTests(folder);
        LevelGeneratorScene::Register();
        Application::SetPlatform(&platform);
    }
    void TearDown() override {
        // A test that stops early can leave a job still writing, so wait for it before the folder
        // is deleted.
        LevelGeneratorScene::jobRunner().Wait();
        Application::SetPlatform(nullptr);
        Application::ResetForTests();
        TQStorage::Use(nullptr);
        std::filesystem::remove_all(folder);
    }
    // Two frames let the scene start and draw before it is used. The result is null if no scene
    // came up, and the caller does not own it; loading another scene ends its use.
    LevelGeneratorScene* Open() {
        SceneManager::LoadScene(ViewDirector::kLevelGeneratorScene);
        platform.RunFrames(2);
        return LevelGeneratorScene::Instance();
    }
    // Preview cells of `layer` that show a picture.
    static int Drawn(const LevelGeneratorScene& scene, int layer) {
        int drawn = 0;
        // Layers follow one another in the list: layer 0 takes indices 0 to kCellsPerLayer - 1,
        // and layer 1 starts at kCellsPerLayer.
        for (int i = layer * kCellsPerLayer; i < (layer + 1) * kCellsPerLayer; ++i) {
            const SpriteRenderer* cell = scene.sr[static_cast<std::size_t>(i)].Get();
            // A handle without an object counts as not drawn, just like a cell without a sprite.
            drawn += cell && cell->sprite != kNoSprite ? 1 : 0;
        }
        return drawn;
    }
    std::filesystem::path folder;
    HeadlessPlatform platform;
};

TEST_F(LevelGeneratorSceneTest, ARoomIsDrawnLayerByLayerAndItsSeedGivesItAgain) {
    LevelGeneratorScene* scene = Open();
    ASSERT_NE(scene, nullptr);
    // Drawn indexes the list without a bounds check, so the exact size is a precondition for the
    // counts below.
    ASSERT_EQ(scene->sr.size(), static_cast<std::size_t>(LevelGeneratorScene::kLayers * kCellsPerLayer));
    const LevelStrArray room = LevelGeneratorScene::levelStrArray();
    ASSERT_EQ(room.size(), 5u);
    EXPECT_FALSE(GameLayout(room).IsEmpty());
    const int floorCells = Drawn(*scene, 0);
    EXPECT_GT(floorCells, 0) << "layer 0 lays the room's floor";

    // One layer on its own: the others vanish, its own cells stay as they were.
    scene->ShowLayer(1);
    const int tileCells = Drawn(*scene, 1);
    EXPECT_EQ(Drawn(*scene, 0), 0);
    Input::InjectText("0");
    platform.RunFrames(1);
    EXPECT_EQ(Drawn(*scene, 0), floorCells) << "the 0 key shows layer 0";
    EXPECT_EQ(Drawn(*scene, 1), 0);
    // The a key ends the single-layer view: both layers return to the counts taken earlier.
    Input::InjectText("a");
    platform.RunFrames(1);
    EXPECT_EQ(Drawn(*scene, 0), floorCells);
    EXPECT_EQ(Drawn(*scene, 1), tileCells);

    // Generating again with unchanged inputs must not depend on anything the first run left
    // behind, such as the position of a random sequence.
    scene->Generate();
    EXPECT_EQ(LevelGeneratorScene::levelStrArray(), room) << "the same profile, stage and seed";
    Input::InjectText("n");
    platform.RunFrames(1);
    EXPECT_NE(LevelGeneratorScene::levelStrArray(), room) << "the next seed";
}

TEST_F(LevelGeneratorSceneTest, PlayingTheRoomLeavesTheProfileAlone) {
    Player& player = *Player::Instance();
    // Recognisable values, so that a write to either field during the test play shows up in the
    // comparisons further down.
    player.levelBoardString = "the room in progress";
    player.totalScore = 1234;
    LevelGeneratorScene* scene = Open();
    ASSERT_NE(scene, nullptr);
    const LevelStrArray room = LevelGeneratorScene::levelStrArray();
    ASSERT_TRUE(scene->seedInput);
    // Read before the key press, because the game scene replaces the workbench and its input
    // field, while the top bar is compared with the seed later.
    const std::string seed = scene->seedInput->text();
    Input::InjectText("p");
    GameLayer* layer = nullptr;
    // Starting the room takes a number of frames. The loop ends as soon as play is in progress and
    // gives up after 600.
    for (int i = 0; i < 600 && !(layer && layer->IsGameInProgress()); ++i) {
        platform.RunFrames(1);
        layer = GameLayer::Instance();
    }
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->IsGameInProgress());
    EXPECT_EQ(GameParams::Instance().test_design_layout_levelStrArray, room);
    EXPECT_EQ(GameParams::Instance().layoutDifficulity, LevelGeneratorScene::reqMove);
    // What leaving the app does to a room in play: nothing of it reaches the profile.
    layer->player.dirtyFlag = true;
    // The room was just marked as changed, so the save cannot be passed over for want of anything
    // new to store.
    layer->SaveGameState();
    EXPECT_EQ(player.levelBoardString, "the room in progress");
    EXPECT_EQ(player.totalScore, 1234);
    // The top bar names the room under test, not the profile's rooms of the stage.
    GameGUI* gui = GameGUI::Instance();
    ASSERT_NE(gui, nullptr);
    // The seed stands where the room label would be, on stage 1.
    EXPECT_EQ(gui->levelText->text, TQLocalizationManager::Format("GNTxtRoom", {"1", seed}));
    EXPECT_EQ(gui->levelProgressText->text, TQLocalizationManager::Text("GNTxtTestPlay"));
    EXPECT_FALSE(gui->levelProgressBar->gameObject()->activeSelf());

    // Going back has to clear the layout override in the shared GameParams. Were it left set, an
    // ordinary game would go on playing the room under test.
    SceneManager::LoadScene(ViewDirector::kLevelGeneratorScene);
    platform.RunFrames(2);
    EXPECT_FALSE(GameParams::Instance().test_design_layout) << "the game reads its level files again";
    ASSERT_NE(LevelGeneratorScene::Instance(), nullptr);
    EXPECT_EQ(LevelGeneratorScene::levelStrArray(), room) << "the workbench keeps its room";
}

TEST_F(LevelGeneratorSceneTest, AJobRunsIntoTheDataFolderWithItsProgress) {
    LevelGeneratorScene* scene = Open();
    ASSERT_NE(scene, nullptr);
    // The first job of the list: stage 1 into levelGen100.json.
    ASSERT_EQ(std::string(LevelExportJobs::All().front().name), "ExportJSON");
    Input::InjectText("j");
    platform.RunFrames(1);
    // The frame before this starts the job, Wait blocks until it ends, and the frame after lets
    // the scene carry the result into its status text and bar. Without that last frame the labels
    // could still show the running job.
    LevelGeneratorScene::jobRunner().Wait();
    platform.RunFrames(1);
    EXPECT_TRUE(std::filesystem::exists(folder / "levelGen100.json"));
    ASSERT_TRUE(LevelGeneratorScene::jobRunner().Finished());
    // Finished has no value until a run has ended. The string it then holds is the error, with an
    // empty one for success.
    EXPECT_EQ(*LevelGeneratorScene::jobRunner().Finished(), "");
    ASSERT_TRUE(scene->jobStatus);
    EXPECT_NE(scene->jobStatus->text.find("ExportJSON"), std::string::npos) << scene->jobStatus->text;
    ASSERT_TRUE(scene->jobBar);
    EXPECT_FLOAT_EQ(scene->jobBar->fillAmount, 1.0f);
}

TEST_F(LevelGeneratorSceneTest, OnePressOnRunIsOneRunAndAPressOnStopNeverStartsOne) {
    LevelGeneratorScene* scene = Open();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(std::string(LevelExportJobs::All().front().name), "ExportJSON");
    const std::filesystem::path file = folder / "levelGen100.json";
    LevelJobRunner& runner = LevelGeneratorScene::jobRunner();

    // Two presses in one frame, before the button could offer Stop: one run, not stopped.
    Input::InjectText("jj");
    platform.RunFrames(1);
    runner.Wait();
    ASSERT_TRUE(runner.Finished());
    EXPECT_EQ(*runner.Finished(), "") << "the second press stopped the run";
    ASSERT_TRUE(std::filesystem::exists(file));

    // The button still offered Stop when the job ended: that press starts nothing.
    std::filesystem::remove(file);
    // No frame has run since the job ended, so the button has had no chance to change its label.
    // What a press means follows from what the button shows, not from the runner's present state.
    Input::InjectText("j");
    platform.RunFrames(1);
    EXPECT_FALSE(runner.Running());
    // If the press had started a job after all, it would be over by now and its file would be
    // found by the next check.
    runner.Wait();
    EXPECT_FALSE(std::filesystem::exists(file)) << "a press on Stop ran the job again";

    // Once it offers Run again, a press runs it.
    platform.RunFrames(1);
    Input::InjectText("j");
    platform.RunFrames(1);
    runner.Wait();
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(LevelGeneratorSceneTest, NewKindsAreTheSessionsSwitchForItsRoomsAndJobs) {
    LevelGeneratorScene* scene = Open();
    ASSERT_NE(scene, nullptr);
    const LevelStrArray plain = LevelGeneratorScene::levelStrArray();
    // The switch is static, so this also makes sure that no earlier test left it on.
    ASSERT_FALSE(LevelGeneratorScene::newKindsForced());
    Input::InjectText("k");
    platform.RunFrames(1);
    EXPECT_TRUE(LevelGeneratorScene::newKindsForced());
    EXPECT_NE(LevelGeneratorScene::levelStrArray(), plain) << "the same seed, now with a new kind asked for";
    ASSERT_TRUE(scene->newKindsLabel);
    EXPECT_NE(scene->newKindsLabel->text.find("\u2713"), std::string::npos) << scene->newKindsLabel->text;
    LevelVerifier elsewhere;
    EXPECT_FALSE(elsewhere.forceNewTile) << "other verifiers keep their own";
    // Turned off by a direct call this time, which has to generate the room anew just as the key
    // does. It also leaves the session's switch off for later tests.
    scene->ToggleNewKinds();
    EXPECT_FALSE(LevelGeneratorScene::newKindsForced());
    EXPECT_EQ(LevelGeneratorScene::levelStrArray(), plain);
    EXPECT_EQ(scene->newKindsLabel->text.find("\u2713"), std::string::npos);
}

TEST_F(LevelGeneratorSceneTest, TheMainMenuLeadsHereOnlyInADebugBuildOrRun) {
    MainScene::Register();
    for (const bool debug : {false, true}) {
        // Set before the menu is loaded, so the scene is built under the value being tested.
        TQDebug::SetEnabled(debug);
        SceneManager::LoadScene(ViewDirector::kMainMenuScene);
        platform.RunFrames(1);
        const bool shown = GameObject::Find("BtnLevelGenerator") != nullptr;
#ifdef NDEBUG
        // With NDEBUG defined the button follows the debug log: off gives none, on gives one.
        // Without NDEBUG it must be there for both values.
        EXPECT_EQ(shown, debug) << "debug log " << debug;
#else
        EXPECT_TRUE(shown) << "a debug build";
#endif
    }
    // The debug log is a switch for the whole process, so it is left off for other tests.
    TQDebug::SetEnabled(false);
}

} // namespace
} // namespace km
