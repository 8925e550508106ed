// The Game scene played as in the window: a mouse drag over a tile swaps it with its
// neighbour through the same input path the window feeds, and the auto-play scene plays the
// room through its bonus phase to the win.
#include "app/player_session.h"
#include "board/breaking_wall.h"
#include "board/game_layer.h"
#include "board/game_scene.h"
#include "engine/core/application.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/headless/headless_platform.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/storage/app_preferences.h"
#include "engine/ui/text.h"
#include "foundation/tq_storage.h"
#include "progress/player.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace km {
namespace {

// Plays whole scenes on a headless platform and then inspects the live objects. The tests install
// a platform held on the stack, load a scene by name, step frames until the state they need is
// reached, and detach the platform before it goes out of scope. The chosen room, the random
// generator, the input and the time scale are shared by the whole process, so the fixture sets
// them up before a test and resets the application after it.
class GameScenePlay : public ::testing::Test {
protected:
    void SetUp() override {
        Application::ResetForTests();
        // Fixed seeds keep the random draws repeatable, so a test that waits for a hint or a win
        // takes the same course each time.
        Random::InitState(3);
        ParticleSystem::ResetSeeds();
        GameScene::SetRoom(1, 0);
    }
    void TearDown() override {
        Time::SetTimeScale(1.0f);
        Application::ResetForTests();
    }
    // Goes through two spaces: the layer's transform takes the cell from board to world
    // coordinates, then the main camera projects it to the screen. Call it only once the scene is
    // running, as both must exist.
    static Vector2 ScreenOf(const GameLayer& layer, Vector2 cell) {
        const Vector3 world = layer.transform()->TransformPoint(Vector3{cell.x, cell.y, 0.0f});
        return Camera::Main().WorldToScreenPoint(Vector2{world.x, world.y});
    }
};

TEST_F(GameScenePlay, TheRoomStartsWithItsTitleOverTheBoard) {
    // The room index counts from zero while the title counts from one, so index 4 has to read as
    // Room 5.
    GameScene::SetRoom(3, 4);
    HeadlessPlatform platform;
    Application::SetPlatform(&platform);
    SceneManager::LoadScene(GameScene::kSceneName);
    platform.RunFrames(2);
    const std::vector<BreakingWall*> walls = FindObjectsOfType<BreakingWall>();
    ASSERT_EQ(walls.size(), 1u);
    ASSERT_NE(walls[0]->levelText, nullptr);
    EXPECT_EQ(walls[0]->levelText->text, "Floor 3 - Room 5");
    Application::SetPlatform(nullptr);
}

TEST_F(GameScenePlay, TheProfilesRoomIsTitledByItsMazeLabel) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("keymaze-title-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    Paths::SetDataFolder(folder);
    AppPreferences::ResetForTests(folder);
    Player& player = PlayerSession::Open();
    PlayerSession::EnterRoom(player, 2);
    ASSERT_FALSE(player.gameLevelRoomNum.empty());
    PlayerSession::SetPlaysProfileRoom(true);
    PlayerSession::RegisterGameScene();
    HeadlessPlatform platform;
    Application::SetPlatform(&platform);
    SceneManager::LoadScene(GameScene::kSceneName);
    platform.RunFrames(2);
    const std::vector<BreakingWall*> walls = FindObjectsOfType<BreakingWall>();
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_EQ(walls[0]->levelText->text, "Floor 1 - Room " + player.gameLevelRoomNum);
    Application::SetPlatform(nullptr);
    PlayerSession::SetPlaysProfileRoom(false);
    // Hooks and scene registrations outlive the test, so the plain Game scene is registered again
    // for the tests that follow.
    Player::Hooks() = {};
    GameScene::Register();
    Application::ResetForTests();
    TQStorage::Use(nullptr);
    std::filesystem::remove_all(folder);
}

TEST_F(GameScenePlay, AMouseDragOntoANeighbourSwapsAndCountsAMove) {
    HeadlessPlatform platform;
    Application::SetPlatform(&platform);
    SceneManager::LoadScene(GameScene::kSceneName);
    GameLayer* layer = nullptr;
    // Waiting for a touch is not enough: the hint is looked for by the no-move check, which must
    // have finished too. The frame limit turns an endless wait into a failed assert below.
    for (int i = 0; i < 600; ++i) {
        platform.RunFrames(1);
        layer = GameLayer::Instance();
        if (layer && layer->fsm.GetCurrentStateName() == GameLayer::fsmWaitForTouch && layer->swapInput.checkedNoMove) {
            break;
        }
    }
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->swapInput.aHint.has_value());
    const HintTiles hint = *layer->swapInput.aHint;
    const Vector2 from = ScreenOf(*layer, hint.fromIdx);
    const Vector2 to = ScreenOf(*layer, hint.toIdx);
    // The pointer stops halfway: between centres at x = 100 and x = 160 it gets to 130. The swap
    // has to follow from that shorter drag.
    const Vector2 partWay = from + (to - from) * 0.5f;
    // Press, move and release are spread over separate frames, so the game sees the button held in
    // between.
    Input::InjectPointerDown(from.x, from.y);
    platform.RunFrames(1);
    Input::InjectPointerMove(partWay.x, partWay.y);
    platform.RunFrames(1);
    Input::InjectPointerUp(partWay.x, partWay.y);
    platform.RunFrames(30);
    EXPECT_EQ(layer->player.levelMovedStep, 1);
    EXPECT_NE(layer->swapRules.lastSwapResult, SWAP_RESULT::REFUSED);
    Application::SetPlatform(nullptr);
}

TEST_F(GameScenePlay, TheAutoPlaySceneWinsTheRoomThroughItsBonusPhase) {
    ASSERT_TRUE(SceneManager::IsSceneRegistered("GameAutoPlay"));
    HeadlessPlatform platform;
    Application::SetPlatform(&platform);
    SceneManager::LoadScene("GameAutoPlay");
    std::set<std::string> seen;
    GameLayer* layer = nullptr;
    for (int i = 0; i < 20000; ++i) {
        platform.RunFrames(1);
        layer = GameLayer::Instance();
        if (!layer) {
            continue;
        }
        // States are sampled once a frame and collected, because the final state alone could not
        // tell whether the bonus phase was passed on the way.
        seen.insert(layer->fsm.GetCurrentStateName());
        if (layer->fsm.GetCurrentStateName() == GameLayer::fsmGameWin) {
            break;
        }
    }
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->fsm.GetCurrentStateName(), GameLayer::fsmGameWin);
    EXPECT_TRUE(seen.count(GameLayer::fsmBonusMode));
    EXPECT_TRUE(layer->goals.acquiredKey);
    Application::SetPlatform(nullptr);
}

} // namespace
} // namespace km
