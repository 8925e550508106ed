/*
 * Checks tweens that move, scale, rotate, shake or follow a path on a real object transform. A
 * fixture builds a parent and a child before each test, and the tests start tweens on the child's
 * transform and then run whole engine frames, so time scale and object destruction take part as
 * they do in a running game. Results are read back from the transform, or from the callback names
 * that the shared base fixture collects in events.
 */
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/tween/tweens.h"

#include "engine/tween/tween_test_support.h"

#include <cmath>

namespace km {
namespace {

using ::testing::ElementsAre;

class TransformTweenTest : public TweenTest {
protected:
    void SetUp() override {
        Application::ResetForTests();
        TweenTest::SetUp();
        parent = GameObject::Create("Parent");
        // The offset keeps world and local coordinates 10 apart in x, so a tween that mixes up the
        // two spaces lands visibly wrong.
        parent->transform()->SetLocalPosition({10, 0, 0});
        object = GameObject::Create("Tile", parent);
        t = object->transform();
    }
    void TearDown() override {
        TweenTest::TearDown();
        Application::ResetForTests();
    }
    // Whole frames through the engine's loop, so the tween phase hook does the stepping.
    static void Frames(int count, float dt = 0.1f) {
        for (int i = 0; i < count; ++i) {
            Application::RunFrame(dt);
        }
    }

    // Non-owning pointers: destroying the parent also destroys the child, after which none of the
    // three may be used.
    GameObject* parent = nullptr;
    GameObject* object = nullptr;
    Transform* t = nullptr;
};

TEST_F(TransformTweenTest, TransformTweensLandOnTheirEndValues) {
    struct Case {
        const char* name;
        std::function<Tween(Transform&)> make;
        std::function<bool(const Transform&)> check;
    };
    const Case cases[] = {
        {"Move (world)",
         [](Transform& x) {
             return Tweens::Move(x, {3.3f, -1.7f, 0}, 0.35f);
         },
         [](const Transform& x) {
             // World position is worked out through the parent's offset, so x goes from 3.3 to
             // -6.7 local and back, which can round. The local checks below compare exactly.
             return x.position() == Vector3(3.3f, -1.7f, 0) ||
                    Vector3::Distance(x.position(), {3.3f, -1.7f, 0}) < 1e-5f;
         }},
        {"MoveLocal",
         [](Transform& x) {
             return Tweens::MoveLocal(x, {3.3f, -1.7f, 0}, 0.35f);
         },
         [](const Transform& x) { return x.localPosition() == Vector3(3.3f, -1.7f, 0); }},
        {"Scale", [](Transform& x) { return Tweens::Scale(x, 0.0f, 0.35f).SetEase(Ease::IN_SINE); },
         [](const Transform& x) { return x.localScale() == Vector3(0, 0, 0); }},
        {"Scale vector",
         [](Transform& x) {
             return Tweens::Scale(x, {2.5f, 0.7f, 1}, 0.35f).SetEase(Ease::OUT_BACK);
         },
         [](const Transform& x) { return x.localScale() == Vector3(2.5f, 0.7f, 1); }},
        {"RotateLocal", [](Transform& x) { return Tweens::RotateLocal(x, 270.0f, 0.35f); },
         [](const Transform& x) { return x.localRotationDegrees() == 270.0f; }},
        {"Move relative",
         [](Transform& x) {
             return Tweens::MoveLocal(x, {0, -12, 0}, 0.35f).SetRelative();
         },
         [](const Transform& x) { return x.localPosition() == Vector3(1, -10, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TweenManager::Reset();
        // Every case starts from the same pose, and the relative case depends on it: (1, 2, 0)
        // plus (0, -12, 0) gives (1, -10, 0).
        t->SetLocalPosition({1, 2, 0});
        t->SetLocalScale({1, 1, 1});
        t->SetLocalRotationDegrees(0);
        bool done = false;
        c.make(*t).OnComplete([&] { done = true; });
        // Three frames reach 0.3 s of 0.35 s. The fourth goes past the end to 0.4 s, so the final
        // value must be clamped to the target.
        Frames(3, 0.1f);
        EXPECT_FALSE(done);
        Frames(1, 0.1f);
        EXPECT_TRUE(done);
        EXPECT_TRUE(c.check(*t));
    }
    // World and local differ by the parent's offset.
    TweenManager::Reset();
    Tweens::Move(*t, {0, 0, 0}, 0.1f);
    Frames(1);
    EXPECT_EQ(t->localPosition(), Vector3(-10, 0, 0));
}

TEST_F(TransformTweenTest, KillByTransformOrObjectAndDestroyedObjectsStopSilently) {
    Tweens::MoveLocal(*t, {5, 5, 0}, 1.0f).OnComplete(Record("move"));
    Tweens::Scale(*t, 2.0f, 1.0f).OnComplete(Record("scale"));
    // Neither tween was given a target, yet both are found by the transform. Completing them
    // applies the end values and raises OnComplete in creation order.
    Tweens::Kill(t, true);
    EXPECT_EQ(t->localPosition(), Vector3(5, 5, 0));
    EXPECT_EQ(t->localScale(), Vector3(2, 2, 2));
    Tweens::Rotate(*t, 90.0f, 1.0f).OnComplete(Record("rotate"));
    EXPECT_TRUE(Tweens::IsTweening(object));
    // The count of 1 shows that the two completed tweens are gone. This kill does not complete, so
    // "rotate" is never recorded.
    EXPECT_EQ(Tweens::Kill(object), 1);
    EXPECT_THAT(events, ElementsAre("move", "scale"));

    // The object goes away mid-tween: no callback, no touch of freed memory.
    Tween move =
        Tweens::MoveLocal(*t, {0, 0, 0}, 1.0f).OnComplete(Record("late")).OnKill(Record("late kill"));
    // Tied to no object, so it still fires at 0.5 s, well after the destruction at 0.2 s.
    Tween call = Tweens::DelayedCall(0.5f, Record("unlinked call"));
    // A sequence follows its first transform child's object: its callback never runs.
    Sequence seq = Tweens::NewSequence();
    seq.Append(Tweens::Scale(*t, 0.5f, 0.5f)).AppendCallback(Record("sequence callback"));
    Frames(2);
    GameObject::Destroy(parent); // the child goes with it
    Frames(10);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(seq.IsActive());
    // The move and the sequence callback would both have come due within these ten frames, so
    // their absence shows they were stopped, with OnKill unraised as well.
    EXPECT_THAT(events, ElementsAre("move", "scale", "unlinked call"));
    EXPECT_FALSE(call.IsActive());
}

TEST_F(TransformTweenTest, RealTimeTweensRunWhileTheGameIsPaused) {
    Time::SetTimeScale(0.0f);
    Tweens::MoveLocal(*t, {1, 0, 0}, 1.0f).SetEase(Ease::LINEAR);
    GameObject* dialog = GameObject::Create("Dialog");
    dialog->transform()->SetLocalScale({0.7f, 0.7f, 0.7f});
    Tweens::Scale(*dialog->transform(), 1.0f, 0.25f).SetEase(Ease::OUT_BACK).SetUpdate(UpdateType::REAL_TIME);
    // Five frames give 0.3 s of real time, enough for the 0.25 s dialog zoom, while the move gets
    // no game time.
    Frames(5, 0.06f);
    EXPECT_EQ(t->localPosition(), Vector3(0, 0, 0));
    EXPECT_EQ(dialog->transform()->localScale(), Vector3(1, 1, 1));
    Time::SetTimeScale(1.0f);
    Frames(5, 0.1f);
    // Only the 0.5 s since the time scale was restored counts. Had the paused 0.3 s been added, x
    // would be 0.8.
    EXPECT_NEAR(t->localPosition().x, 0.5f, 1e-4f);
}

TEST_F(TransformTweenTest, ShakeStaysWithinItsStrengthAndEndsWhereItBegan) {
    auto run = [&](std::vector<Vector3>& trail) {
        TweenManager::Reset(); // reseeds the shake randomness
        t->SetLocalPosition({2, 3, -1});
        Tweens::Shake(*t, 0.5f, 0.3f, 10, 90.0f, true);
        // Thirty frames of 1/60 s span the whole 0.5 s shake, so the last entry of the trail is
        // the resting position.
        for (int i = 0; i < 30; ++i) {
            Frames(1, 1.0f / 60.0f);
            trail.push_back(t->localPosition());
        }
    };
    std::vector<Vector3> first;
    std::vector<Vector3> second;
    run(first);
    run(second);
    EXPECT_EQ(first, second); // replayable
    float largest = 0.0f;
    for (const Vector3& p : first) {
        EXPECT_EQ(p.z, -1.0f);
        largest = std::max(largest, Vector3::Distance(p, {2, 3, -1}));
    }
    EXPECT_LE(largest, 0.3f + 1e-5f);
    // A lower bound, so that a shake that barely moves fails too.
    EXPECT_GT(largest, 0.1f);
    EXPECT_EQ(first.back(), Vector3(2, 3, -1));

    // A rotation shake moves only the angle and comes back to it.
    t->SetLocalRotationDegrees(15.0f);
    Tweens::ShakeRotation(*t, 0.3f, 40.0f);
    // Two frames stop at 0.2 s, inside the 0.3 s shake; the next two pass its end.
    Frames(2);
    EXPECT_NE(t->localRotationDegrees(), 15.0f);
    Frames(2);
    EXPECT_EQ(t->localRotationDegrees(), 15.0f);
    EXPECT_EQ(t->localPosition(), Vector3(2, 3, -1));
}

TEST_F(TransformTweenTest, PathRunsThroughItsWaypointsAndTurnsAlongIt) {
    t->SetPosition({0, 0, 0});
    const Vector3 mid{2, 3, 0};
    const Vector3 end{4, 0, 0};
    Tweens::Path(*t, {mid, end}, 1.0f, PathType::CATMULL_ROM, 10).SetEase(Ease::LINEAR).SetOrientToPath();
    float closest = 100.0f;
    float rotationAtMid = 0.0f;
    for (int i = 0; i < 100; ++i) {
        Frames(1, 0.01f);
        const float d = Vector3::Distance(t->position(), mid);
        if (d < closest) {
            closest = d;
            rotationAtMid = t->rotationDegrees();
        }
    }
    EXPECT_LT(closest, 0.03f);
    // Start and end lie symmetrically about the middle waypoint, so the curve is level there. The
    // slack allows for the nearest sampled frame falling slightly beside it.
    EXPECT_NEAR(rotationAtMid, 0.0f, 3.0f); // at the top of the arch it flies to the right
    EXPECT_EQ(t->position(), end);
    EXPECT_LT(t->rotationDegrees(), -30.0f); // heading down into the end

    // Relative waypoints are offsets from the start.
    t->SetPosition({1, 1, 0});
    Tweens::Path(*t, {{0, 1, 0}, {0, 2, 0}}, 0.2f, PathType::LINEAR).SetRelative();
    Frames(2);
    // Each offset counts from the start, not from the previous waypoint: (1, 1, 0) plus (0, 2, 0)
    // is (1, 3, 0), where chained offsets would give y = 4.
    EXPECT_EQ(t->position(), Vector3(1, 3, 0));
}

} // namespace
} // namespace km
