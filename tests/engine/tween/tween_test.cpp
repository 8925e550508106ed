#include "engine/tween/tweens.h"

#include "engine/tween/tween_test_support.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace km {
namespace {

using ::testing::ElementsAre;

TEST_F(TweenTest, EndsExactlyOnItsEndValueWhateverTheEaseAndStep) {
    for (int i = 0; i < kEaseCount; ++i) {
        const Ease ease = static_cast<Ease>(i);
        SCOPED_TRACE(Easing::Name(ease));
        float value = 0.1f;
        Vector3 position{0.3f, -2.0f, 0.0f};
        Tweens::To([&] { return value; }, [&](float v) { value = v; }, 0.7f, 0.35f).SetEase(ease);
        Tweens::To([&] { return position; }, [&](Vector3 v) { position = v; }, Vector3{1.1f, 7.3f, 0.2f},
                   0.35f)
            .SetEase(ease);
        Step(7, 0.0537f); // never lands on the end by addition
        EXPECT_EQ(value, 0.7f);
        EXPECT_EQ(position, Vector3(1.1f, 7.3f, 0.2f));
        EXPECT_EQ(TweenManager::ActiveCount(), 0);
    }
}

TEST_F(TweenTest, CallbacksComeInOrderAndCompletionsInCreationOrder) {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    auto setter = [](float& f) { return [&f](float v) { f = v; }; };
    auto getter = [](float& f) { return [&f] { return f; }; };
    // b is made first but ends last; a and c end in the same step.
    Tweens::To(getter(b), setter(b), 1.0f, 0.45f).OnComplete(Record("b"));
    Tween ta = Tweens::To(getter(a), setter(a), 1.0f, 0.3f)
                   .OnStart(Record("a start"))
                   .OnComplete([&] {
                       events.push_back("a");
                       // Made inside a step: it begins moving in the next step.
                       Tweens::To(getter(c), setter(c), 5.0f, 0.1f).OnComplete(Record("late"));
                   })
                   .OnKill(Record("a kill"));
    Tweens::To(getter(c), setter(c), 1.0f, 0.3f).OnComplete(Record("c"));
    Step(3);
    EXPECT_THAT(events, ElementsAre("a start", "a", "a kill", "c"));
    EXPECT_FALSE(ta.IsActive());
    EXPECT_EQ(c, 1.0f);
    Step(1);
    EXPECT_EQ(c, 5.0f);
    Step(1);
    EXPECT_THAT(events, ElementsAre("a start", "a", "a kill", "c", "late", "b"));

    // A dead handle is harmless.
    ta.SetDelay(1.0f).SetEase(Ease::LINEAR).OnComplete(Record("never"));
    ta.Kill(true);
    ta.Pause();
    EXPECT_FALSE(ta.IsActive());
    EXPECT_FALSE(Tween{}.IsActive());
}

TEST_F(TweenTest, DelayPostponesStartAndTheStartValueIsReadAfterIt) {
    float value = 0.0f;
    int updates = 0;
    Tween tween = Tweens::To([&] { return value; }, [&](float v) { value = v; }, 10.0f, 1.0f)
                      .SetDelay(0.5f)
                      .SetEase(Ease::LINEAR)
                      .OnStart(Record("start"))
                      .OnUpdate([&] { ++updates; });
    Step(4); // 0.4 s: still waiting
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(tween.IsPlaying());
    value = 6.0f; // something else moved the value during the delay
    Step(2);      // 0.6 s: 0.1 s into the tween
    EXPECT_THAT(events, ElementsAre("start"));
    EXPECT_NEAR(value, 6.4f, 1e-4f);
    EXPECT_EQ(updates, 2); // the step that ended the delay applied the start value
    Step(10);
    EXPECT_EQ(value, 10.0f);
    EXPECT_FLOAT_EQ(tween.FullDuration(), 0.0f); // dead handles report nothing

    // A DelayedCall fires once, in the step its time runs out.
    int calls = 0;
    Tweens::DelayedCall(0.25f, [&] { ++calls; });
    Step(2);
    EXPECT_EQ(calls, 0);
    Step(1);
    EXPECT_EQ(calls, 1);
    Step(5);
    EXPECT_EQ(calls, 1);
}

TEST_F(TweenTest, LoopsRestartYoyoAndIncrement) {
    struct Case {
        LoopType type;
        int loops;
        float at[5]; // value after each 0.5 s of a 1 s linear 0 -> 10 tween
    };
    const Case cases[] = {
        {LoopType::RESTART, 2, {5, 0, 5, 10, 10}},
        {LoopType::YOYO, 2, {5, 10, 5, 0, 0}},
        {LoopType::YOYO, 3, {5, 10, 5, 0, 5}},
        {LoopType::INCREMENTAL, 3, {5, 10, 15, 20, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type) * 10 + c.loops);
        TweenManager::Reset();
        float value = 0.0f;
        int steps = 0;
        Tween tween = Tweens::To([&] { return value; }, [&](float v) { value = v; }, 10.0f, 1.0f)
                          .SetEase(Ease::LINEAR)
                          .SetLoops(c.loops, c.type)
                          .OnStepComplete([&] { ++steps; });
        EXPECT_FLOAT_EQ(tween.FullDuration(), static_cast<float>(c.loops));
        for (float expected : c.at) {
            Step(5);
            EXPECT_NEAR(value, expected, 1e-4f);
        }
        EXPECT_EQ(steps, std::min(c.loops, 2));
        TweenManager::Reset(); // the last case is still running on `value`
    }

    // Endless loops run until killed; Complete lands on the end of the cycle in play.
    float value = 0.0f;
    Tween endless = Tweens::To([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1.0f)
                        .SetEase(Ease::LINEAR)
                        .SetLoops(-1, LoopType::YOYO)
                        .OnComplete(Record("done"));
    Step(125);
    EXPECT_TRUE(endless.IsActive());
    EXPECT_EQ(endless.CompletedLoops(), 12);
    EXPECT_NEAR(value, 0.5f, 1e-3f);
    endless.Complete();
    EXPECT_EQ(value, 1.0f);
    EXPECT_THAT(events, ElementsAre("done"));
    EXPECT_FALSE(endless.IsActive());
}

TEST_F(TweenTest, RelativeFromToAndColour) {
    Vector3 position{1, 1, 0};
    Tweens::To([&] { return position; }, [&](Vector3 v) { position = v; }, Vector3{0, -12, 0}, 1.0f)
        .SetRelative();
    float alpha = 0.3f;
    Tweens::FromTo([&](float v) { alpha = v; }, 1.0f, 0.0f, 1.0f).SetEase(Ease::LINEAR);
    Color color = Color::kWhite;
    Tweens::To([&] { return color; }, [&](Color v) { color = v; }, Color::kClear, 1.0f).SetEase(Ease::LINEAR);
    Step(5);
    EXPECT_NEAR(alpha, 0.5f, 1e-5f);
    EXPECT_NEAR(color.g, 0.5f, 1e-5f);
    EXPECT_NEAR(color.a, 0.5f, 1e-5f);
    Step(5);
    EXPECT_EQ(position, Vector3(1, -11, 0));
    EXPECT_EQ(alpha, 0.0f);
    EXPECT_EQ(color, Color::kClear);
}

TEST_F(TweenTest, KillByTargetWithAndWithoutCompleting) {
    int keyA = 0;
    int keyB = 0;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float b = 0.0f;
    Tweens::To([&] { return a1; }, [&](float v) { a1 = v; }, 1.0f, 1.0f)
        .SetTarget(&keyA)
        .OnComplete(Record("a1 complete"))
        .OnKill(Record("a1 kill"));
    Tweens::To([&] { return a2; }, [&](float v) { a2 = v; }, 2.0f, 1.0f).SetTarget(&keyA).SetDelay(5.0f);
    Tweens::To([&] { return b; }, [&](float v) { b = v; }, 3.0f, 1.0f)
        .SetTarget(&keyB)
        .OnComplete(Record("b"));
    Step(2);
    EXPECT_TRUE(Tweens::IsTweening(&keyA));

    // Without completing: values stay where they are, OnComplete is not raised.
    const float a1Before = a1;
    EXPECT_EQ(Tweens::Kill(&keyA), 2);
    EXPECT_EQ(a1, a1Before);
    EXPECT_EQ(a2, 0.0f);
    EXPECT_THAT(events, ElementsAre("a1 kill"));
    EXPECT_FALSE(Tweens::IsTweening(&keyA));
    EXPECT_EQ(Tweens::Kill(&keyA), 0);

    // Completing: the end value, then OnComplete; a tween that has not started yet starts.
    Tweens::To([&] { return a2; }, [&](float v) { a2 = v; }, 2.0f, 1.0f).SetTarget(&keyA).SetDelay(5.0f);
    EXPECT_EQ(Tweens::Kill(&keyA, true), 1);
    EXPECT_EQ(a2, 2.0f);
    EXPECT_EQ(Tweens::Complete(&keyB), 1);
    EXPECT_EQ(b, 3.0f);
    EXPECT_THAT(events, ElementsAre("a1 kill", "b"));
    EXPECT_EQ(TweenManager::ActiveCount(), 0);

    // A kill from inside a callback of another tween takes effect in the same step.
    float x = 0.0f;
    float y = 0.0f;
    Tweens::To([&] { return x; }, [&](float v) { x = v; }, 1.0f, 0.1f).OnComplete([&] {
        Tweens::Kill(&keyB);
    });
    Tween killed = Tweens::To([&] { return y; }, [&](float v) { y = v; }, 1.0f, 0.5f).SetTarget(&keyB);
    Step(1);
    EXPECT_FALSE(killed.IsActive());
    EXPECT_EQ(y, 0.0f);
}

// A kill finds tweens by the key they carry now, completes them in creation order whatever order
// their keys were given in, and spares tweens its callbacks start on the same key.
TEST_F(TweenTest, KillFollowsRetargetingAndCreationOrder) {
    int keyA = 0;
    int keyB = 0;
    float v = 0.0f;
    auto value = [&](const char* name) {
        return Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f).OnComplete(Record(name));
    };
    Tween first = value("first");
    Tween second = value("second");
    second.SetTarget(&keyA);
    first.SetTarget(&keyB).SetTarget(&keyA);
    Tween moved = value("moved").SetTarget(&keyA);
    moved.SetTarget(&keyB);
    Step(1);
    EXPECT_EQ(Tweens::Kill(&keyA, true), 2);
    EXPECT_THAT(events, ElementsAre("first", "second"));
    EXPECT_TRUE(moved.IsActive());
    EXPECT_FALSE(Tweens::IsTweening(&keyA));

    // Killed outside a step and restarted on the same key before the next one.
    Tween again = value("again").SetTarget(&keyB).OnKill([&] {
        Tweens::To([&] { return v; }, [&](float x) { v = x; }, 5.0f, 1.0f)
            .SetTarget(&keyB)
            .OnComplete(Record("reborn"));
    });
    EXPECT_EQ(Tweens::Kill(&keyB), 2);
    EXPECT_FALSE(moved.IsActive());
    EXPECT_FALSE(again.IsActive());
    EXPECT_TRUE(Tweens::IsTweening(&keyB));
    Step(11);
    EXPECT_THAT(events, ElementsAre("first", "second", "reborn"));
    EXPECT_EQ(v, 5.0f);
    EXPECT_EQ(TweenManager::ActiveCount(), 0);
}

TEST_F(TweenTest, RealTimeRunsWhileGameTimeStandsStill) {
    float game = 0.0f;
    float real = 0.0f;
    Tweens::To([&] { return game; }, [&](float v) { game = v; }, 1.0f, 1.0f).SetEase(Ease::LINEAR);
    Tweens::To([&] { return real; }, [&](float v) { real = v; }, 1.0f, 1.0f)
        .SetEase(Ease::LINEAR)
        .SetUpdate(UpdateType::REAL_TIME);
    for (int i = 0; i < 5; ++i) {
        TweenManager::Update(0.0f, 0.1f); // timeScale 0: no game time passes
    }
    EXPECT_EQ(game, 0.0f);
    EXPECT_NEAR(real, 0.5f, 1e-5f);
}

TEST_F(TweenTest, PauseHoldsTheTweenWhereItIs) {
    float value = 0.0f;
    Tween tween =
        Tweens::To([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1.0f).SetEase(Ease::LINEAR);
    Step(3);
    tween.Pause();
    Step(5);
    EXPECT_TRUE(tween.IsPaused());
    EXPECT_NEAR(value, 0.3f, 1e-5f);
    tween.Play();
    Step(7);
    EXPECT_EQ(value, 1.0f);
}

TEST_F(TweenTest, CurveEaseAndLinkedLifetime) {
    // A curve with an overshoot as the ease; the end is the curve's last value.
    const AnimationCurve curve{{0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 1.2f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f}};
    float value = 0.0f;
    Tweens::To([&] { return value; }, [&](float v) { value = v; }, 10.0f, 1.0f).SetEase(curve);
    Step(5);
    EXPECT_NEAR(value, 12.0f, 1e-4f);
    Step(5);
    EXPECT_EQ(value, 10.0f);

    // A link that dies stops the tween without any callback.
    bool alive = true;
    float linked = 0.0f;
    Tween tween = Tweens::To([&] { return linked; }, [&](float v) { linked = v; }, 1.0f, 1.0f)
                      .SetLink([&] { return alive; })
                      .OnComplete(Record("complete"))
                      .OnKill(Record("kill"));
    Step(2);
    alive = false;
    const float before = linked;
    Step(20);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(linked, before);
    EXPECT_TRUE(events.empty());
}

// Kills find tweens through an index by key: through many tweens on many keys, retargeted,
// finishing and killed at random, every kill must hit exactly the live tweens that carry the
// key now, in creation order, as a walk over all of them would.
TEST_F(TweenTest, KillsByKeyAgreeWithAWalkOverEveryTween) {
    constexpr int kKeys = 300;
    std::vector<int> keys(kKeys);
    struct Made {
        Tween tween;
        int key;
        int id;
    };
    std::vector<Made> made;
    std::vector<int> killOrder;
    float sink = 0.0f;
    std::mt19937 random(7);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (int i = 0; i < 12; ++i) {
            const int key = pick(kKeys);
            const int id = static_cast<int>(made.size());
            Tween t = Tweens::To([&] { return sink; }, [&](float v) { sink = v; }, 1.0f,
                                 0.1f * static_cast<float>(1 + pick(30)))
                          .SetTarget(&keys[key])
                          .OnKill([&killOrder, id] { killOrder.push_back(id); });
            made.push_back({t, key, id});
        }
        for (int i = 0; i < 4; ++i) {
            Made& m = made[static_cast<std::size_t>(pick(static_cast<int>(made.size())))];
            if (m.tween.IsActive()) {
                m.key = pick(kKeys);
                m.tween.SetTarget(&keys[m.key]);
            }
        }
        const int key = pick(kKeys);
        std::vector<int> expected;
        for (const Made& m : made) {
            if (m.key == key && m.tween.IsActive()) {
                expected.push_back(m.id);
            }
        }
        ASSERT_EQ(Tweens::IsTweening(&keys[key]), !expected.empty());
        killOrder.clear();
        ASSERT_EQ(Tweens::Kill(&keys[key]), static_cast<int>(expected.size()));
        ASSERT_EQ(killOrder, expected);
        ASSERT_FALSE(Tweens::IsTweening(&keys[key]));
        Step(1);
    }
    EXPECT_GT(TweenManager::ActiveCount(), 100) << "the run must keep many tweens alive at once";
}

} // namespace
} // namespace km
