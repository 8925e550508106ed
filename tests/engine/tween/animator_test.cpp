/*
 * Drives an Animator frame by frame with fixed time steps and checks what it shows, when states
 * end and which state follows. The fixture records each sprite handed to the frame setter and each
 * state end with its frame number, so the tests compare whole histories. Both kinds of state are
 * covered, image sequences and tween sets, along with queued changes, rebinding and destruction of
 * the object.
 */
#include "engine/render/animator.h"

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/tween/tweens.h"

#include "engine/tween/tween_test_support.h"

namespace km {
namespace {

using ::testing::ElementsAre;

class AnimatorTest : public TweenTest {
protected:
    void SetUp() override {
        Application::ResetForTests();
        object = GameObject::Create("Star");
        animator = object->AddComponent<Animator>();
        animator->SetFrameSetter([this](std::string_view sprite) { shown.emplace_back(sprite); });
        animator->OnStateEnd([this](const std::string& state) {
            events.push_back(state + " ended @" + std::to_string(frame));
        });
    }
    void TearDown() override { Application::ResetForTests(); }
    void Frames(int count, float dt = 0.05f) {
        // The count goes up before the frame runs, so a state that ends in the first frame is
        // recorded as "@1". It is not reset between calls, so later ends carry the total for the
        // test.
        for (int i = 0; i < count; ++i) {
            ++frame;
            Application::RunFrame(dt);
        }
    }

    // A pop-up: grow past full size, then settle.
    static AnimatorState PopUp(std::string name) {
        // The zero scale is set directly and not as a tween, so it applies as soon as the state is
        // played, before any frame. The two tweens take 0.2 s and 0.1 s, which is 6 frames of 0.05
        // s.
        return AnimatorState::TweenSet(std::move(name), [](Sequence& s, GameObject& o) {
            o.transform()->SetLocalScale({0, 0, 0});
            s.Append(Tweens::Scale(*o.transform(), 1.2f, 0.2f))
                .Append(Tweens::Scale(*o.transform(), 1.0f, 0.1f));
        });
    }

    GameObject* object = nullptr;
    Animator* animator = nullptr;
    std::vector<std::string> shown;
    int frame = 0;
};

TEST_F(AnimatorTest, FrameSequencePlaysAtItsRateEndsOnceAndHandsOverToNext) {
    animator->AddState(AnimatorState::FrameSequence("Open", {"f0", "f1", "f2", "f3"}, 10.0f));
    AnimatorState idle = AnimatorState::FrameSequence("Idle", {"idle"}, 1.0f, true);
    animator->AddState(idle);
    AnimatorState open = AnimatorState::FrameSequence("Open", {"f0", "f1", "f2", "f3"}, 10.0f);
    open.next = "Idle";
    animator->AddState(open); // replaces the first "Open"

    EXPECT_TRUE(animator->Play("Open"));
    EXPECT_THAT(shown, ElementsAre("f0")); // the first frame at once
    // At 10 images a second each one lasts 0.1 s, or 2 frames. "f3" appears at 0.3 s and keeps its
    // place until 0.4 s, so after 7 frames the state has not ended.
    Frames(7);                             // 0.35 s
    EXPECT_THAT(shown, ElementsAre("f0", "f1", "f2", "f3"));
    EXPECT_TRUE(events.empty());
    Frames(1); // 0.4 s: the last frame has had its time
    EXPECT_THAT(events, ElementsAre("Open ended @8"));
    EXPECT_EQ(animator->currentState(), "Idle");
    EXPECT_TRUE(animator->isPlaying());
    Frames(40);
    // Idle loops for 2 s here, yet "idle" is listed once: repeating the same image does not call
    // the setter again.
    EXPECT_THAT(shown, ElementsAre("f0", "f1", "f2", "f3", "idle"));
    EXPECT_THAT(events, ElementsAre("Open ended @8")); // a looping state never ends

    EXPECT_FALSE(animator->Play("Missing"));
    EXPECT_EQ(animator->currentState(), "Idle");
}

TEST_F(AnimatorTest, LoopingWalkCycleSpeedAndQueuedHandOver) {
    animator->AddState(AnimatorState::FrameSequence("LadyBugMove", {"w0", "w1", "w2", "w3"}, 8.0f, true));
    animator->AddState(AnimatorState::FrameSequence("Rest", {"r0"}, 8.0f));
    // Four images at 8 a second take 0.5 s, halved by the speed. Each image then lasts 0.0625 s,
    // exactly one of the frames below, and that step has no rounding error in binary.
    animator->SetSpeed(2.0f); // a cycle takes 0.25 s
    animator->Play("LadyBugMove");
    Frames(5, 0.0625f); // 1.25 cycles
    EXPECT_THAT(shown, ElementsAre("w0", "w1", "w2", "w3", "w0", "w1"));
    animator->PlayQueued("Rest");
    // Seven frames make 0.4375 s, which is still on "w3" of the second cycle. The eighth reaches
    // 0.5 s, the end of that cycle, and only then does "Rest" take over.
    Frames(2, 0.0625f);
    EXPECT_EQ(animator->currentState(), "LadyBugMove"); // finishing its cycle
    Frames(1, 0.0625f);
    EXPECT_EQ(animator->currentState(), "Rest");
    EXPECT_THAT(shown, ElementsAre("w0", "w1", "w2", "w3", "w0", "w1", "w2", "w3", "r0"));
}

TEST_F(AnimatorTest, TweenSetPlaysOnTheObjectAndAnInterruptedStateDoesNotEnd) {
    animator->AddState(PopUp("StarPopup1"));
    animator->AddState(PopUp("StarPopup2"));
    animator->Play("StarPopup1");
    EXPECT_EQ(object->transform()->localScale(), Vector3(0, 0, 0));
    Frames(4); // 0.2 s: at the peak
    EXPECT_EQ(object->transform()->localScale(), Vector3(1.2f, 1.2f, 1.2f));
    Frames(2);
    EXPECT_EQ(object->transform()->localScale(), Vector3(1, 1, 1));
    EXPECT_THAT(events, ElementsAre("StarPopup1 ended @6"));
    EXPECT_FALSE(animator->isPlaying());

    // Switching mid-way stops the first where it stands; only the second ends.
    animator->Play("StarPopup1");
    Frames(2);
    animator->Play("StarPopup2");
    EXPECT_EQ(animator->currentState(), "StarPopup2");
    Frames(10);
    // StarPopup2 starts after frame 8 (6 + 2) and needs 6 frames, hence 14. The second run of
    // StarPopup1 was cut off and adds no entry.
    EXPECT_THAT(events, ElementsAre("StarPopup1 ended @6", "StarPopup2 ended @14"));
    EXPECT_EQ(object->transform()->localScale(), Vector3(1, 1, 1));
}

TEST_F(AnimatorTest, LoopingTweenSetRebindAndDestroyedObject) {
    object->transform()->SetLocalPosition({3, 4, 0});
    // The moves are relative and cancel out, up 0.5 and down 0.5, so a full cycle of 0.2 s ends
    // where it began and loops do not drift.
    animator->AddState(AnimatorState::TweenSet(
        "Bob",
        [](Sequence& s, GameObject& o) {
            s.Append(Tweens::MoveLocal(*o.transform(), {0, 0.5f, 0}, 0.1f).SetRelative())
                .Append(Tweens::MoveLocal(*o.transform(), {0, -0.5f, 0}, 0.1f).SetRelative());
        },
        true));
    animator->AddState(PopUp("Pop"));
    animator->Play("Bob");
    Frames(3);
    EXPECT_EQ(animator->currentState(), "Bob");
    animator->PlayQueued("Pop"); // after the running cycle (at 0.2 s)
    Frames(1);
    EXPECT_EQ(animator->currentState(), "Pop");
    // The change came at the end of a cycle, so y is back at 4; a cut at 0.15 s would have left it
    // part of the way down.
    EXPECT_NEAR(object->transform()->localPosition().y, 4.0f, 1e-5f);

    // Rebind: back to the pose before the first play; with a default state it plays that.
    object->transform()->SetLocalPosition({9, 9, 0});
    animator->SetDefaultState("Bob");
    animator->Rebind();
    // The pose restored is the one from before the first play, not the {9, 9, 0} set since.
    EXPECT_EQ(object->transform()->localPosition(), Vector3(3, 4, 0));
    EXPECT_EQ(animator->currentState(), "Bob");
    // Bob loops, so handing over to Pop was no end, and Rebind cut Pop off before it finished.
    EXPECT_TRUE(events.empty());

    // The object goes: its state's tweens stop and nothing is called back.
    GameObject::Destroy(object);
    // One second would cover five cycles of Bob, enough for a tween left running to touch the
    // destroyed object.
    Frames(20);
    EXPECT_EQ(TweenManager::ActiveCount(), 0);
    EXPECT_TRUE(events.empty());
}

} // namespace
} // namespace km
