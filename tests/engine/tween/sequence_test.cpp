#include "engine/tween/tweens.h"

#include "engine/tween/tween_test_support.h"

namespace km {
namespace {

using ::testing::ElementsAre;

// A float that records the sequence time at which tweens on it start.
struct Track {
    float value = 0.0f;
    Tween To(float to, float seconds) {
        return Tweens::To([this] { return value; }, [this](float v) { value = v; }, to, seconds)
            .SetEase(Ease::LINEAR);
    }
};

class SequenceTest : public TweenTest {
protected:
    float clock = 0.0f; // seconds stepped so far
    // The default step never lands on the tenths the tests lay their timelines out on.
    void Run(int frames, float dt = 0.045f) {
        for (int i = 0; i < frames; ++i) {
            clock += dt;
            TweenManager::Update(dt, dt);
        }
    }
    auto At(std::string name) {
        return [this, name = std::move(name)] {
            events.push_back(name + "@" + std::to_string(static_cast<int>(clock * 1000.0f + 0.5f)));
        };
    }
};

TEST_F(SequenceTest, AppendJoinInsertAndIntervalsLayOutTheTimeline) {
    Track a;
    Track b;
    Track c;
    Track d;
    Sequence seq = Tweens::NewSequence();
    seq.PrependInterval(0.1f)                      // nothing yet: the sequence begins with a gap
        .Append(a.To(1.0f, 0.2f).OnStart(At("a"))) // 0.1 .. 0.3
        .Join(b.To(1.0f, 0.4f).OnStart(At("b")))   // 0.1 .. 0.5
        .AppendInterval(0.1f)                      // .. 0.6
        .AppendCallback(At("callback"))            // 0.6
        .Append(c.To(1.0f, 0.2f).SetDelay(0.1f).OnStart(At("c"))) // 0.7 .. 0.9
        .Insert(0.2f, d.To(1.0f, 0.1f).OnStart(At("d")).OnComplete(At("d end")))
        .PrependInterval(0.1f) // everything 0.1 later
        .OnStart(At("seq"))
        .OnComplete(At("seq end"));
    EXPECT_FLOAT_EQ(seq.Duration(), 1.0f);
    EXPECT_EQ(TweenManager::ActiveCount(), 1); // the children belong to the sequence
    Run(25);
    EXPECT_THAT(events, ElementsAre("seq@45", "a@225", "b@225", "d@315", "d end@405", "callback@720", "c@810",
                                    "seq end@1035"));
    EXPECT_EQ(a.value, 1.0f);
    EXPECT_EQ(b.value, 1.0f);
    EXPECT_EQ(c.value, 1.0f);
    EXPECT_EQ(d.value, 1.0f);
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceTest, ChildrenReadTheirStartWhenReachedEvenInOneBigStep) {
    // The landing bounce: up, then back to rest; the second move starts from the first's end.
    Vector3 offset{};
    auto move = [&](Vector3 to, float seconds) {
        return Tweens::To([&] { return offset; }, [&](Vector3 v) { offset = v; }, to, seconds);
    };
    Sequence bounce = Tweens::NewSequence();
    bounce.Append(move({0, 0.06f, 0}, 0.055f)).Append(move({0, 0, 0}, 0.055f));
    Run(1, 0.06f);
    EXPECT_EQ(offset.x, 0.0f);
    EXPECT_GT(offset.y, 0.04f); // just past the peak, on the way back
    EXPECT_LT(offset.y, 0.06f);
    Run(1, 0.06f);
    EXPECT_EQ(offset, Vector3{});

    // A step longer than the whole sequence still plays every child in order.
    Track t;
    Sequence all = Tweens::NewSequence();
    all.Append(t.To(5.0f, 0.1f).OnComplete(Record("first")))
        .Append(t.To(2.0f, 0.1f).OnStart([&] {
            events.push_back("second from " + std::to_string(int(t.value)));
        }))
        .AppendCallback(Record("callback"))
        .OnComplete(Record("done"));
    Run(1, 1.0f);
    EXPECT_EQ(t.value, 2.0f);
    EXPECT_THAT(events, ElementsAre("first", "second from 5", "callback", "done"));
}

TEST_F(SequenceTest, LoopsRewindOrMirrorTheChildren) {
    struct Case {
        LoopType type;
        float expected[4]; // after 0.2 s, 0.45 s, 0.7 s (0.2 s into cycle 2) and the end
    };
    const Case cases[] = {
        {LoopType::RESTART, {4, 9, 4, 10}},
        {LoopType::YOYO, {4, 9, 6, 0}},
    };
    const int frames[4] = {4, 5, 5, 10};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        TweenManager::Reset();
        Track t;
        int callbacks = 0;
        Sequence seq = Tweens::NewSequence();
        seq.Append(t.To(10.0f, 0.5f)).InsertCallback(0.3f, [&] { ++callbacks; }).SetLoops(2, c.type);
        for (int i = 0; i < 4; ++i) {
            Run(frames[i], 0.05f);
            EXPECT_NEAR(t.value, c.expected[i], 1e-4f) << "check " << i;
        }
        EXPECT_EQ(callbacks, 2); // once per cycle, going either way
        EXPECT_FALSE(seq.IsActive());
    }
}

TEST_F(SequenceTest, KillingASequenceStopsItsChildrenAndEditsAfterStartAreRefused) {
    Track t;
    Tween child = t.To(1.0f, 1.0f).OnComplete(Record("child"));
    Sequence seq = Tweens::NewSequence();
    seq.Append(child).SetTarget(&t).OnKill(Record("seq kill"));
    Run(2);
    // Children are driven by their sequence only.
    child.Kill();
    EXPECT_TRUE(child.IsActive());
    // Once started the timeline is fixed.
    Track late;
    seq.Append(late.To(1.0f, 0.1f));
    EXPECT_FLOAT_EQ(seq.Duration(), 1.0f);
    // A tween already in a sequence cannot join another.
    Sequence other = Tweens::NewSequence();
    other.Append(child);
    EXPECT_FLOAT_EQ(other.Duration(), 0.0f);

    const float before = t.value;
    EXPECT_EQ(Tweens::Kill(&t), 1);
    EXPECT_FALSE(child.IsActive());
    Run(30);
    EXPECT_EQ(t.value, before);
    EXPECT_THAT(events, ElementsAre("seq kill"));

    // Kill with complete plays the rest of the timeline at once, callbacks included.
    Track u;
    Sequence done = Tweens::NewSequence();
    done.Append(u.To(3.0f, 1.0f)).AppendCallback(Record("inner")).OnComplete(Record("done"));
    Run(1);
    done.Kill(true);
    EXPECT_EQ(u.value, 3.0f);
    EXPECT_THAT(events, ElementsAre("seq kill", "inner", "done"));
}

TEST_F(SequenceTest, SequenceOfSequencesAndItsOwnDelayAndEase) {
    Track t;
    Sequence inner = Tweens::NewSequence();
    inner.Append(t.To(1.0f, 0.2f)).Append(t.To(3.0f, 0.2f));
    Sequence outer = Tweens::NewSequence();
    outer.AppendInterval(0.1f).Append(inner).SetDelay(0.2f).SetEase(Ease::LINEAR).OnComplete(Record("done"));
    EXPECT_FLOAT_EQ(outer.Duration(), 0.5f);
    EXPECT_FLOAT_EQ(outer.FullDuration(), 0.7f);
    Run(8, 0.05f); // 0.4 s: 0.1 s into the inner sequence
    EXPECT_NEAR(t.value, 0.5f, 1e-4f);
    Run(7, 0.05f);
    EXPECT_EQ(t.value, 3.0f);
    EXPECT_THAT(events, ElementsAre("done"));
}

} // namespace
} // namespace km
