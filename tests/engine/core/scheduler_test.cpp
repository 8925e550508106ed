/*
 * Pins when delayed calls fire, in what order, and what stops them. The tests schedule callbacks
 * that leave a trace in locals or in the owning component, advance time with Frames, and then
 * compare the traces. Nothing fires until a frame runs, not even a call with zero delay, so
 * scheduling, cancelling and destroying take effect only if they come before the Frames call under
 * test.
 */
#include "engine/core/game_object.h"
#include "engine/core/scheduler.h"
#include "engine_fixture.h"

namespace km::test {
namespace {

struct Owner : Component {
    std::string state = "fsmWaitForTouch";
    std::vector<std::string> fired;
};

using SchedulerTest = EngineFixture;

TEST_F(SchedulerTest, CallsFireByDueTimeThenScheduleOrder) {
    auto* owner = GameObject::Create("owner")->AddComponent<Owner>();
    owner->Invoke("late", 0.05f, [owner] { owner->fired.push_back("late"); });
    owner->Invoke("first", 0.02f, [owner] { owner->fired.push_back("first"); });
    owner->Invoke("second", 0.02f, [owner] { owner->fired.push_back("second"); });
    // Scheduled last but due first, so the expected order can only come from sorting by due time.
    // The two 0.02 s calls tie and keep the order in which they were scheduled.
    owner->Invoke("now", 0.0f, [owner] { owner->fired.push_back("now"); });

    // One long frame makes all of them due at once.
    Frames(1, 0.1f);
    EXPECT_EQ(owner->fired, (std::vector<std::string>{"now", "first", "second", "late"}));
    EXPECT_EQ(Scheduler::PendingCount(), 0u);
}

TEST_F(SchedulerTest, DelayedCallStillFiresAfterItsStateWasLeft) {
    auto* owner = GameObject::Create("board")->AddComponent<Owner>();
    std::string seenState;
    // The callback reads the state when it runs, not when it is scheduled. Ten frames of 1/60 s
    // reach only 0.167 s, so the state changes well before the call falls due at 1 s.
    owner->Invoke("fsmShowDialog", 1.0f, [owner, &seenState] { seenState = owner->state; });
    Frames(10);
    owner->state = "fsmRoomComplete"; // the scheduling state has been left
    Frames(60);
    EXPECT_EQ(seenState, "fsmRoomComplete");
}

TEST_F(SchedulerTest, DelayWaitsForGameTime) {
    auto* owner = GameObject::Create("o")->AddComponent<Owner>();
    int fired = 0;
    owner->Invoke("x", 0.5f, [&] { ++fired; });
    Frames(29); // 0.483 s
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(owner->IsInvoking("x"));
    Frames(1); // 0.5 s
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(owner->IsInvoking("x"));
}

TEST_F(SchedulerTest, CancelledCallsNeverFire) {
    auto* owner = GameObject::Create("o")->AddComponent<Owner>();
    auto* other = GameObject::Create("p")->AddComponent<Owner>();
    int a = 0, b = 0, c = 0, otherCount = 0;
    owner->Invoke("a", 0.1f, [&] { ++a; });
    // A second call under the same name, so cancelling must remove both matches and not stop at
    // the first.
    owner->Invoke("a", 0.2f, [&] { ++a; });
    owner->Invoke("b", 0.1f, [&] { ++b; });
    owner->InvokeRepeating("c", 0.1f, 0.1f, [&] { ++c; });
    other->Invoke("a", 0.1f, [&] { ++otherCount; });

    owner->CancelInvoke("a");
    EXPECT_FALSE(owner->IsInvoking("a"));
    EXPECT_TRUE(owner->IsInvoking("b"));
    EXPECT_TRUE(other->IsInvoking("a")) << "cancelling by name is per owner";
    owner->CancelInvoke();
    EXPECT_FALSE(owner->IsInvoking());
    // One second of frames is well past the delays above, so a zero sum means cancelled and not
    // merely still waiting.
    Frames(60);
    EXPECT_EQ(a + b + c, 0);
    EXPECT_EQ(otherCount, 1);
}

TEST_F(SchedulerTest, CancelFromAnEarlierCallInTheSameFrame) {
    auto* owner = GameObject::Create("o")->AddComponent<Owner>();
    int victim = 0;
    owner->Invoke("killer", 0.1f, [owner] { owner->CancelInvoke("victim"); });
    owner->Invoke("victim", 0.1f, [&] { ++victim; });
    // Both calls are due in this frame and the tie runs "killer" first. A cancel must therefore
    // still reach a call that is already due but has not run yet.
    Frames(1, 0.2f);
    EXPECT_EQ(victim, 0);
}

TEST_F(SchedulerTest, RepeatingCallsKeepTheirIntervalAndStopWhenCancelled) {
    auto* owner = GameObject::Create("o")->AddComponent<Owner>();
    std::vector<double> times;
    owner->InvokeRepeating("tick", 0.25f, 0.5f, [&] {
        times.push_back(Time::time());
        if (times.size() == 3) {
            // Cancels the repeating call from inside its own callback, so it must not be queued
            // again afterwards. Without the cancel, the eleven frames below would give eleven
            // ticks.
            owner->CancelInvoke("tick");
        }
    });
    Frames(1, 0.25f);
    Frames(10, 0.5f);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_DOUBLE_EQ(times[0], 0.25);
    EXPECT_DOUBLE_EQ(times[1], 0.75);
    EXPECT_DOUBLE_EQ(times[2], 1.25);
    EXPECT_FALSE(owner->IsInvoking("tick"));
}

TEST_F(SchedulerTest, RepeatingCallCatchesUpAfterALongFrame) {
    auto* owner = GameObject::Create("o")->AddComponent<Owner>();
    int count = 0;
    owner->InvokeRepeating("tick", 0.1f, 0.1f, [&] { ++count; });
    // The due times 0.1 to 0.5 s lie inside this frame and 0.6 s does not, so one frame runs the
    // callback five times.
    Frames(1, 0.55f);
    EXPECT_EQ(count, 5);
}

TEST_F(SchedulerTest, CallScheduledFromACallWaitsForTheNextFrame) {
    auto* owner = GameObject::Create("o")->AddComponent<Owner>();
    std::vector<std::int64_t> frames;
    owner->Invoke("outer", 0.0f, [&] {
        frames.push_back(Time::frameCount());
        // Already due when scheduled, yet held for the next frame. Otherwise a zero-delay call
        // that keeps scheduling itself would never let a frame end.
        owner->Invoke("inner", 0.0f, [&] { frames.push_back(Time::frameCount()); });
    });
    Frames(3);
    EXPECT_EQ(frames, (std::vector<std::int64_t>{1, 2}));
}

TEST_F(SchedulerTest, CallsStopWithTheirOwnerButNotWhenItIsDisabled) {
    auto* kept = GameObject::Create("kept")->AddComponent<Owner>();
    auto* doomedObject = GameObject::Create("doomed");
    auto* doomed = doomedObject->AddComponent<Owner>();
    int keptCount = 0, doomedCount = 0;
    kept->Invoke("x", 0.1f, [&] { ++keptCount; });
    doomed->Invoke("x", 0.1f, [&] { ++doomedCount; });
    kept->SetEnabled(false);
    kept->gameObject()->SetActive(false);
    GameObject::Destroy(doomedObject);
    Frames(30);
    EXPECT_EQ(keptCount, 1);
    EXPECT_EQ(doomedCount, 0);
}

TEST_F(SchedulerTest, GameTimeCallsHoldAtTimeScaleZeroRealTimeCallsDoNot) {
    double clock = 0.0;
    Time::SetRealClock([&] { return clock; });
    auto* owner = GameObject::Create("o")->AddComponent<Owner>();
    int game = 0, real = 0;
    owner->Invoke("game", 0.5f, [&] { ++game; });
    owner->Invoke(
        "real", 0.5f, [&] { ++real; }, TimeMode::REAL);
    Time::SetTimeScale(0.0f);
    for (int i = 0; i < 60; ++i) {
        clock += kStep;
        Frames(1);
    }
    EXPECT_EQ(game, 0);
    EXPECT_EQ(real, 1);
    Time::SetTimeScale(2.0f);
    Frames(15); // 0.5 s of game time
    EXPECT_EQ(game, 1);
}

TEST_F(SchedulerTest, OwnerlessCallsAndThrowingCalls) {
    int fired = 0;
    Scheduler::Invoke(nullptr, "boom", 0.0f, [] { throw std::runtime_error("bad"); });
    Scheduler::Invoke(nullptr, "after", 0.0f, [&] { ++fired; });
    // Adds 100 instead of 1, so a cancel that failed would show as 101 and could not pass for the
    // "after" call.
    Scheduler::Invoke(nullptr, "cancelled", 0.0f, [&] { fired += 100; });
    EXPECT_TRUE(Scheduler::IsInvoking(nullptr, "cancelled"));
    Scheduler::CancelInvoke(nullptr, "cancelled");
    LogCapture log;
    Frames(1);
    EXPECT_EQ(fired, 1) << "a throwing call must not stop the others";
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("boom"), std::string::npos);
}

} // namespace
} // namespace km::test
