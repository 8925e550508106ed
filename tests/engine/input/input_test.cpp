/*
 * Feeds simulated pointer, key, text and wheel events into the static Input queue, calls
 * ProcessFrame to turn queued events into the state of one frame, then reads that state back
 * through the getters. The order matters: inject, process, read. A press and a release never share
 * a frame, so later events wait in the queue for following calls. The last two tests cover the
 * screen-to-world mapping and keyboard focus; focus changes take effect at once, without a frame.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

namespace km {
namespace {

class InputTest : public testing::Test {
protected:
    // Input is all static, so a pointer left held or an event left queued by one test would
    // otherwise be seen by the next.
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
};

TEST_F(InputTest, PressAndReleaseQueuedTogetherArriveOnTwoFrames) {
    // The four events spread over three frames. The first takes the down and the move, so it
    // reports BEGAN at the moved position 12, 24. The up waits for the second frame and the new
    // down for the third. The fourth finds nothing queued and reports a held, STATIONARY pointer.
    Input::InjectPointerDown(10, 20);
    Input::InjectPointerMove(12, 24);
    Input::InjectPointerUp(13, 25);
    Input::InjectPointerDown(50, 60); // a second tap before any frame ran

    struct Frame {
        bool down, held, up;
        TouchPhase phase;
        float x, y;
    };
    const Frame frames[] = {
        {true, true, false, TouchPhase::BEGAN, 12, 24},
        {false, false, true, TouchPhase::ENDED, 13, 25},
        {true, true, false, TouchPhase::BEGAN, 50, 60},
        {false, true, false, TouchPhase::STATIONARY, 50, 60},
    };
    int n = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE(testing::Message() << "frame " << n++);
        Input::ProcessFrame();
        EXPECT_EQ(Input::GetPointerDown(), f.down);
        EXPECT_EQ(Input::GetPointer(), f.held);
        EXPECT_EQ(Input::GetPointerUp(), f.up);
        EXPECT_EQ(Input::touchPhase(), f.phase);
        EXPECT_FLOAT_EQ(Input::pointerPosition().x, f.x);
        EXPECT_FLOAT_EQ(Input::pointerPosition().y, f.y);
    }
    // The press position follows the latest press, so it is 50 and no longer 10.
    EXPECT_FLOAT_EQ(Input::pointerPressPosition().x, 50);
}

TEST_F(InputTest, DragReportsMovesWithDeltaAndEnds) {
    Input::InjectPointerDown(100, 100);
    Input::ProcessFrame();
    // Moves within one frame collapse into one: from 100, 100 through 110, 95 to 120, 90 gives a
    // delta of 20, -10. The press position stays at 100.
    Input::InjectPointerMove(110, 95);
    Input::InjectPointerMove(120, 90);
    Input::ProcessFrame();
    EXPECT_EQ(Input::touchPhase(), TouchPhase::MOVED);
    EXPECT_FLOAT_EQ(Input::pointerDelta().x, 20);
    EXPECT_FLOAT_EQ(Input::pointerDelta().y, -10);
    EXPECT_FLOAT_EQ(Input::pointerPressPosition().x, 100);
    // A frame without events must clear the delta, or a resting pointer would seem to keep
    // dragging.
    Input::ProcessFrame();
    EXPECT_EQ(Input::touchPhase(), TouchPhase::STATIONARY);
    EXPECT_FLOAT_EQ(Input::pointerDelta().x, 0);
    Input::InjectPointerUp(120, 90);
    Input::ProcessFrame();
    EXPECT_EQ(Input::touchPhase(), TouchPhase::ENDED);
    Input::ProcessFrame();
    EXPECT_EQ(Input::touchPhase(), TouchPhase::NONE);
}

TEST_F(InputTest, StrayEdgesBecomeMoves) {
    // A release without a press (the press happened outside the window) and a second press
    // without a release must not produce edges.
    Input::InjectPointerUp(5, 5);
    Input::ProcessFrame();
    EXPECT_FALSE(Input::GetPointerUp());
    EXPECT_FLOAT_EQ(Input::pointerPosition().x, 5);
    Input::InjectPointerDown(6, 6);
    Input::ProcessFrame();
    // The pointer is still held from 6, 6, so this press only moves it to 7, 7.
    Input::InjectPointerDown(7, 7);
    Input::ProcessFrame();
    EXPECT_FALSE(Input::GetPointerDown());
    EXPECT_TRUE(Input::GetPointer());
    EXPECT_FLOAT_EQ(Input::pointerPosition().x, 7);
}

TEST_F(InputTest, KeysTextAndWheelLastOneFrame) {
    Input::InjectKey(Key::ESCAPE);
    // The two escaped bytes are one UTF-8 character. Text pieces are joined in the order they were
    // injected.
    Input::InjectText("h\xC3\xA9");
    Input::InjectText("!");
    Input::InjectWheel(1.0f);
    Input::InjectWheel(0.5f);
    Input::ProcessFrame();
    EXPECT_TRUE(Input::backKeyPressed());
    EXPECT_FALSE(Input::GetKeyDown(Key::TAB));
    EXPECT_EQ(Input::textEntered(), "h\xC3\xA9!");
    EXPECT_FLOAT_EQ(Input::wheelDelta(), 1.5f);
    // Text and wheel are summed for the getters, but the event list keeps each injection: one key,
    // two texts and two wheel steps.
    EXPECT_EQ(Input::FrameEvents().size(), 5u);
    Input::ProcessFrame();
    EXPECT_FALSE(Input::backKeyPressed());
    EXPECT_EQ(Input::textEntered(), "");
    EXPECT_FLOAT_EQ(Input::wheelDelta(), 0.0f);
    EXPECT_TRUE(Input::FrameEvents().empty());
}

TEST_F(InputTest, ConsumedPressIsClearedByTheNextPress) {
    Input::InjectPointerDown(1, 1);
    Input::ProcessFrame();
    Input::SetPointerConsumed();
    Input::InjectPointerUp(1, 1);
    Input::ProcessFrame();
    EXPECT_TRUE(Input::pointerConsumed()); // the release belongs to the consumed press
    Input::InjectPointerDown(2, 2);
    Input::ProcessFrame();
    EXPECT_FALSE(Input::pointerConsumed());
}

TEST_F(InputTest, WorldPositionGoesThroughTheInstalledMapping) {
    Input::InjectPointerMove(100, 50);
    Input::ProcessFrame();
    EXPECT_FLOAT_EQ(Input::pointerWorldPosition().x, 100); // identity by default
    Input::SetScreenToWorld([](Vector2 p) { return Vector2{p.x / 10.0f, -p.y / 10.0f}; });
    // The mapping is applied when the position is read, since no frame runs after it is installed:
    // 100 / 10 = 10 and -50 / 10 = -5.
    EXPECT_FLOAT_EQ(Input::pointerWorldPosition().x, 10);
    EXPECT_FLOAT_EQ(Input::pointerWorldPosition().y, -5);
}

struct Recorder : FocusTarget {
    int gained = 0;
    int lost = 0;
    void OnFocusChanged(bool focused) override { ++(focused ? gained : lost); }
};

TEST_F(InputTest, FocusMovesAndGoesAwayWithItsTarget) {
    Recorder a;
    Input::SetFocus(&a);
    Input::SetFocus(&a); // no second notification
    EXPECT_EQ(a.gained, 1);
    {
        // The inner scope destroys b while it holds the focus. If that did not release it, Input
        // would keep a dangling pointer.
        Recorder b;
        Input::SetFocus(&b);
        EXPECT_EQ(a.lost, 1);
        EXPECT_TRUE(b.HasFocus());
        Input::ReleaseFocus(&a); // not the holder: nothing happens
        EXPECT_TRUE(b.HasFocus());
    }
    EXPECT_EQ(Input::focus(), nullptr); // b's destruction released it
}

} // namespace
} // namespace km
