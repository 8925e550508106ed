/*
 * Runs the application's main loop against a scripted platform and checks how it ends and what a
 * reset clears. FakePlatform decides how many frames may run and how long each one lasts, while a
 * QuitCounter component counts updates and quit notices into the fixture's fields and can ask to
 * quit itself. Comparing those counts with the number of presented frames shows whether the last
 * frame was completed.
 */
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/platform.h"
#include "engine/core/routine.h"
#include "engine/core/scheduler.h"
#include "engine_fixture.h"

namespace km::test {
namespace {

// Asks to quit after a given number of frames.
class FakePlatform : public Platform {
public:
    explicit FakePlatform(int framesBeforeQuit) : framesLeft_(framesBeforeQuit) {}
    // The check comes before the decrement, so a count of 4 allows four frames and the fifth call
    // ends the loop.
    bool PumpEvents() override { return framesLeft_-- > 0; }
    float NextFrameStep() override { return 0.25f; }
    void Present() override { ++presented; }
    int ScreenWidth() const override { return 720; }
    int ScreenHeight() const override { return 1280; }
    int presented = 0;

private:
    int framesLeft_;
};

struct QuitCounter : Component {
    // Both pointers must be set before the first frame, since Update and OnApplicationQuit use
    // them without a null check.
    int* quits = nullptr;
    int* updates = nullptr;
    // The update count starts at 1 after its first increment, so -1 means the component does not
    // ask to quit.
    int quitAfterUpdates = -1;
    void Update() override {
        if (++*updates == quitAfterUpdates) {
            Application::Quit();
        }
    }
    void OnApplicationQuit() override { ++*quits; }
};

class ApplicationTest : public EngineFixture {
protected:
    int quits = 0;
    int updates = 0;
};

TEST_F(ApplicationTest, RunLoopsUntilThePlatformAsksToQuit) {
    auto* c = GameObject::Create("o")->AddComponent<QuitCounter>();
    c->quits = &quits;
    c->updates = &updates;
    FakePlatform platform(4);
    Platform* seen = nullptr;
    // The platform is recorded from inside a frame because Application::platform() is null again
    // once Run has returned.
    Application::AddFrameHook(FramePhase::RENDER, "test.platform", [&] { seen = Application::platform(); });
    EXPECT_EQ(Application::Run(platform), 0);
    // The hook refers to the local variable seen, so it has to go before the test returns.
    Application::RemoveFrameHook("test.platform");
    EXPECT_EQ(updates, 4);
    EXPECT_EQ(platform.presented, 4);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(seen, &platform);
    EXPECT_EQ(Application::platform(), nullptr);
    // Four steps of 0.25 s, which binary floating point adds up exactly.
    EXPECT_DOUBLE_EQ(Time::unscaledTime(), 1.0);
}

TEST_F(ApplicationTest, QuitDuringAFrameEndsTheLoopAfterThatFrame) {
    auto* c = GameObject::Create("o")->AddComponent<QuitCounter>();
    c->quits = &quits;
    c->updates = &updates;
    c->quitAfterUpdates = 2;
    // With 100 frames allowed, stopping at 2 can only come from the component's Quit call. Two
    // presents show that the quitting frame is still finished.
    FakePlatform platform(100);
    Application::Run(platform);
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(platform.presented, 2);
    EXPECT_EQ(quits, 1);
}

TEST_F(ApplicationTest, ResetForTestsLeavesAFreshEngine) {
    GameObject::Create("o")->AddComponent<Component>();
    Scheduler::Invoke(nullptr, "x", 1.0f, [] {});
    Routines::Start([]() -> Routine { co_await NextFrame(); }());
    Time::SetTimeScale(0.5f);
    Application::SetPaused(true);
    Application::Quit();
    int resets = 0;
    Application::AddResetListener("test.reset", [&] { ++resets; });
    Frames(3);
    Application::ResetForTests();
    // The first listener holds a reference to the local resets, so an empty one is registered
    // under the same name before that variable goes out of scope.
    Application::AddResetListener("test.reset", [] {});
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(GameObject::Find("o"), nullptr);
    EXPECT_EQ(Scheduler::PendingCount(), 0u);
    EXPECT_EQ(Routines::RunningCount(), 0u);
    EXPECT_EQ(Time::frameCount(), 0);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(Application::isPaused());
    EXPECT_FALSE(Application::isQuitting());
}

} // namespace
} // namespace km::test
