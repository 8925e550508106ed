// The Demo scene driven headless with injected pointer events: clicks set off bursts, the
// button celebrates on every tile, the slider sets the burst size.
#include "app/demo_scene.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/headless/headless_platform.h"
#include "engine/input/input.h"
#include "engine/render/particle_system.h"
#include "engine/ui/text.h"

#include <gtest/gtest.h>

namespace km {
namespace {

class DemoSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application::ResetForTests();
        Random::InitState(5);
    }
    void TearDown() override { Application::ResetForTests(); }

    static std::size_t Emitters() { return FindObjectsOfType<ParticleSystem>().size(); }

    void Click(HeadlessPlatform& platform, Vector2 at) {
        Input::InjectPointerDown(at.x, at.y);
        Input::InjectPointerUp(at.x, at.y);
        platform.RunFrames(2); // down and up arrive on two frames
    }
};

TEST_F(DemoSceneTest, ClicksButtonAndSliderDriveTheBursts) {
    HeadlessOptions options; // 360 x 640: half the design picture
    HeadlessPlatform platform(options);
    SceneManager::LoadScene(DemoScene::kName);
    platform.RunFrames(2);
    ASSERT_NE(SceneManager::GetSceneByName(DemoScene::kName), nullptr);
    // The opening celebration: two emitters per tile.
    EXPECT_EQ(Emitters(), 12u);

    // Past the opening bursts (and before the first timed one) the sky is clear.
    platform.RunFrames(70);
    const std::size_t calm = Emitters();

    Click(platform, {40.0f, 600.0f}); // empty space near the bottom left
    EXPECT_EQ(Emitters(), calm + 2) << "a click in the world sets off one burst";

    Click(platform, {180.0f, 449.0f}); // the Burst! button
    EXPECT_EQ(Emitters(), calm + 2 + 12)
        << "the button sets off every tile, and the press is not a world click";

    GameObject* label = GameObject::Find("DemoUI/SparksLabel");
    ASSERT_NE(label, nullptr);
    Click(platform, {289.0f, 544.0f}); // the right end of the slider
    EXPECT_NE(label->GetComponent<Text>()->text.find("90"), std::string::npos)
        << label->GetComponent<Text>()->text;
}

} // namespace
} // namespace km
