// A room plays the same whether it is drawn or not: from one seed, the board shown (tile
// pictures, border pieces, back tiles, webs, idle life) and the board headless set up the same
// tiles and leave the game's generator at the same place, so a replay never depends on the
// window.
#include "board/game_layer.h"
#include "board/game_scene.h"
#include "engine/core/application.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/headless/headless_platform.h"
#include "engine/render/particle_system.h"

#include <gtest/gtest.h>

#include <string>

namespace km {
namespace {

constexpr int kMaxFrames = 900;

// The board once it waits for the player, and the game generator's next draw.
std::string SetUpRoom(bool shown, int stage, int room) {
    Application::ResetForTests();
    Random::InitState(7);
    ParticleSystem::ResetSeeds();
    GameScene::SetRoom(stage, room - 1);
    SceneManager::RegisterScene("ShownOrNot", [shown](Scene& scene) { GameScene::Build(scene, shown); });
    HeadlessPlatform platform;
    Application::SetPlatform(&platform);
    SceneManager::LoadScene("ShownOrNot");
    std::string state;
    for (int i = 0; i < kMaxFrames; ++i) {
        platform.RunFrames(1);
        GameLayer* layer = GameLayer::Instance();
        if (layer && layer->fsm.GetCurrentStateName() == GameLayer::fsmWaitForTouch && layer->swapInput.checkedNoMove) {
            state = layer->SerializeGameState() + " next draw " + std::to_string(Random::Range(0, 1 << 30));
            break;
        }
    }
    Application::SetPlatform(nullptr);
    Application::ResetForTests();
    return state;
}

TEST(ShownRoomTest, DrawingTheBoardNeverChangesTheGame) {
    struct Case {
        int stage, room;
        const char* what;
    };
    for (const Case c : {Case{1, 1, "back tiles and the first border set with its variants"},
                         Case{80, 3, "webs"}, Case{300, 3, "a cake and ladybugs"}}) {
        SCOPED_TRACE(c.what);
        const std::string headless = SetUpRoom(false, c.stage, c.room);
        ASSERT_FALSE(headless.empty()) << "stage " << c.stage << " room " << c.room << " never waited";
        EXPECT_EQ(SetUpRoom(true, c.stage, c.room), headless);
    }
}

} // namespace
} // namespace km
