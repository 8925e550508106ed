/*
 * Runs colour tweens on sprite and text renderers and checks their end values, their removal by
 * renderer and their end when the object is destroyed. Step advances TweenManager alone, while
 * Application::RunFrame is needed to free destroyed objects. Both keep global state, so the
 * fixture resets both.
 */
#include "engine/render/sprite_tweens.h"

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text_renderer.h"
#include "engine/tween/tween_manager.h"

#include <gtest/gtest.h>

namespace km {
namespace {

class SpriteTweensTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application::ResetForTests();
        TweenManager::Reset();
    }
    void TearDown() override {
        // Tweens go first, so that none is left pointing at a renderer while the objects are
        // cleared.
        TweenManager::Reset();
        Application::ResetForTests();
    }
    static void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            TweenManager::Update(0.1f, 0.1f);
        }
    }
};

TEST_F(SpriteTweensTest, FadeAndColourLandOnTheirEndValues) {
    auto* sprite = GameObject::Create("Sprite")->AddComponent<SpriteRenderer>("tile_red");
    sprite->color = Color(0.2f, 0.4f, 0.6f, 1.0f);
    auto* text = GameObject::Create("Text")->AddComponent<TextRenderer>("hi");
    bool faded = false;
    SpriteTweens::Fade(*sprite, 0.25f, 0.5f).OnComplete([&faded] { faded = true; });
    SpriteTweens::ToColor(*text, Color::kRed.WithAlpha(0.5f), 0.5f);
    // Three steps are 0.3 of 0.5 s, so alpha is still on its way. Three more reach 0.6 s, past the
    // end, and the values must stop exactly on their targets.
    Step(3);
    EXPECT_GT(sprite->color.a, 0.25f);
    EXPECT_LT(sprite->color.a, 1.0f);
    EXPECT_FALSE(faded);
    Step(3);
    EXPECT_TRUE(faded);
    EXPECT_EQ(sprite->color, Color(0.2f, 0.4f, 0.6f, 0.25f)) << "a fade leaves the other channels alone";
    EXPECT_EQ(text->color, Color::kRed.WithAlpha(0.5f));
}

TEST_F(SpriteTweensTest, KilledByTheRendererAndStoppedWithItsObject) {
    auto* sprite = GameObject::Create("Sprite")->AddComponent<SpriteRenderer>("tile_red");
    SpriteTweens::Fade(*sprite, 0.0f, 1.0f);
    EXPECT_TRUE(Tweens::IsTweening(sprite));
    // Kill returns how many tweens it stopped. No step has run yet, so alpha must still be 1 after
    // 2 s.
    EXPECT_EQ(Tweens::Kill(sprite), 1);
    Step(20);
    EXPECT_EQ(sprite->color.a, 1.0f);

    GameObject* doomed = GameObject::Create("Doomed");
    auto* doomedSprite = doomed->AddComponent<SpriteRenderer>("tile_blue");
    bool completed = false;
    SpriteTweens::Fade(*doomedSprite, 0.0f, 1.0f).OnComplete([&completed] { completed = true; });
    GameObject::Destroy(doomed);
    Application::RunFrame(0.1f); // frees the object at the end of the frame
    Step(20);                    // the tween must not touch the freed renderer
    // A tween dropped with its target does not count as completed, so its callback stays silent.
    EXPECT_FALSE(completed);
    EXPECT_EQ(TweenManager::ActiveCount(), 0);
}

} // namespace
} // namespace km
