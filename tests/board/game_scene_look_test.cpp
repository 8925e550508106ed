// The shown game scene picks its look: one of its background pictures (the first one tinted
// with one of three colours, the others white) and two or three of its ambient effects.
#include "board/game_scene.h"
#include "effects/effect_support.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>

namespace km {
namespace {

TEST(GameSceneLook, PicksABackgroundItsTintAndTwoOrThreeEffects) {
    // Tints are looked up by exact float equality, so these literals must equal the scene's own
    // values.
    const std::set<std::array<float, 3>> firstTints{
        {1.0f, 0.35f, 1.0f}, {0.85f, 0.2f, 0.2f}, {0.5f, 1.0f, 0.5f}};
    // Registered once, before the loop: the name must still be known after each ResetForTests.
    SceneManager::RegisterScene("LookTest", [](Scene& scene) { GameScene::Build(scene, true); });
    std::set<int> backgrounds;
    std::set<int> effectCounts;
    for (std::uint64_t seed = 1; seed <= 24; ++seed) {
        Application::ResetForTests();
        // Seeding comes after the reset and before the load, so each look depends on its seed
        // alone and a failure can be repeated from the printed number.
        EffectSupport::Draws().Seed(seed);
        SceneManager::LoadScene("LookTest");
        // The frames let the loaded scene start and make its picks before it is read.
        Application::RunFrame(1.0f / 60.0f);
        Application::RunFrame(1.0f / 60.0f);
        const GameScene* look = GameScene::Instance();
        ASSERT_NE(look, nullptr);
        ASSERT_GE(look->backgroundIndex, 0);
        ASSERT_LT(look->backgroundIndex, static_cast<int>(look->backgroundImages.size()));
        backgrounds.insert(look->backgroundIndex);
        const std::array<float, 3> tint{look->backgroundTint.r, look->backgroundTint.g,
                                        look->backgroundTint.b};
        if (look->backgroundIndex == 0) {
            EXPECT_TRUE(firstTints.contains(tint)) << seed;
        } else {
            EXPECT_EQ(tint, (std::array<float, 3>{1.0f, 1.0f, 1.0f})) << seed;
        }
        int shown = 0;
        // Counts the objects that are really active, so effectsShown is checked against the scene
        // and not against itself.
        for (const auto& effect : look->gameSceneEffects) {
            shown += effect->activeSelf() ? 1 : 0;
        }
        EXPECT_EQ(shown, look->effectsShown);
        effectCounts.insert(shown);
        EXPECT_EQ(look->subTypeColors.size(), 7u) << "the neutral tint and the six tile colours";
    }
    // One seed shows only one look; the sets gathered over 24 seeds prove that all three pictures
    // and both effect counts occur.
    EXPECT_EQ(backgrounds.size(), 3u) << "every picture is chosen now and then";
    EXPECT_EQ(effectCounts, (std::set<int>{2, 3}));
    Application::ResetForTests();
}

} // namespace
} // namespace km
