// A room shown in the window has every picture it needs in the atlas before its first frame is
// drawn: a picture added later packs the whole atlas again (drawn or read from the cache, then
// uploaded), a frame's worth of work in the middle of the room's start.
#include "app/player_session.h"
#include "board/board_keyboard.h"
#include "board/game_layer.h"
#include "board/game_scene.h"
#include "engine/core/application.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/headless/headless_platform.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_atlas.h"
#include "engine/storage/app_preferences.h"
#include "foundation/tq_storage.h"
#include "progress/player.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace km {
namespace {

constexpr int kMaxFrames = 900;
// Frames played on once the board waits, for anything drawn lazily after the set-up.
constexpr int kFramesAfterSetUp = 30;

TEST(RoomArtTest, TheAtlasIsPackedOnceFromTheRoomsFirstFrameOn) {
    Application::ResetForTests();
    Random::InitState(7);
    ParticleSystem::ResetSeeds();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("keymaze-room-art-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    Paths::SetDataFolder(folder);
    AppPreferences::ResetForTests(folder);
    Player& player = PlayerSession::Open();
    PlayerSession::EnterRoom(player, 0);
    PlayerSession::SetPlaysProfileRoom(true);
    // The room as the window builds it: the board with its heads-up display and keyboard.
    PlayerSession::RegisterGameScene();
    HeadlessOptions options;
    options.drawEveryFrame = true;
    HeadlessPlatform platform(options);
    Application::SetPlatform(&platform);
    SceneManager::LoadScene(GameScene::kSceneName);
    platform.RunFrames(1);
    SpriteAtlas& atlas = SpriteAtlas::Instance();
    const std::uint64_t packed = atlas.Version();
    EXPECT_TRUE(atlas.Contains(BoardKeyboard::kRingSprite));

    bool waiting = false;
    for (int i = 0; i < kMaxFrames && !waiting; ++i) {
        platform.RunFrames(1);
        const GameLayer* layer = GameLayer::Instance();
        waiting = layer && layer->fsm.GetCurrentStateName() == GameLayer::fsmWaitForTouch;
    }
    ASSERT_TRUE(waiting) << "the room never waited for the player";
    platform.RunFrames(kFramesAfterSetUp);
    EXPECT_EQ(atlas.Version(), packed) << "the atlas was packed again after the room's first frame";

    Application::SetPlatform(nullptr);
    PlayerSession::SetPlaysProfileRoom(false);
    Player::Hooks() = {};
    GameScene::Register();
    Application::ResetForTests();
    TQStorage::Use(nullptr);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace km
