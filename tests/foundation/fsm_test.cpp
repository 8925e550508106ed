/*
 * Drives a hierarchical state machine through its public calls and compares the callbacks it
 * makes, recorded as text, with expected traces. SetUp registers a small tree of states and leaves
 * the machine in A with an empty trace. Frame then advances the simulated clock and runs one
 * update, and hooks let a test call back into the machine from inside a chosen callback. A change
 * asked for within an enter or exit callback waits until the change in progress is complete, and
 * several tests pin that order. The clock is global, so it is reset on both sides of each test.
 */
#include "foundation/fsm.h"

#include "engine/core/time.h"
#include "foundation/log_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace km {
namespace {

using test::LogCapture;

// A machine over a fixed hierarchy whose callbacks write "enter X" / "exec X" / "exit X":
//   A ── A1 ── A2      B ── B1      C
//    └── Ab
class FSMTest : public ::testing::Test {
protected:
    // The first state added becomes current, so A has to head the list for the tests to start in
    // it. Its children come after it.
    void SetUp() override {
        Time::Reset();
        for (const auto& [name, parent] : std::vector<std::pair<std::string, std::string>>{
                 {"A", ""}, {"A1", "A"}, {"A2", "A1"}, {"Ab", "A"}, {"B", ""}, {"B1", "B"}, {"C", ""}}) {
            fsm.AddState(Make(name, parent));
        }
        // Adding A has already recorded "enter A"; dropping it lets a test compare the trace from
        // its own first step.
        trace.clear();
    }
    void TearDown() override { Time::Reset(); }

    // The defaults describe a state with no parent, no next state and no time limit, since a
    // negative duration is not counted down. The callbacks hold the name by value, so they stay
    // usable after this call returns. They write to the fixture's trace even when the state goes
    // into another machine.
    FSMState Make(const std::string& name, const std::string& parent = "", const std::string& next = "",
                  float duration = -1.0f) {
        FSMState state;
        state.stateName = name;
        state.parentStateName = parent;
        state.nextStateName = next;
        state.duration = duration;
        state.onEnterSelector = [this, name] { Record("enter " + name); };
        state.onExecuteSelector = [this, name] { Record("exec " + name); };
        state.onExitSelector = [this, name] { Record("exit " + name); };
        return state;
    }
    // The event is stored before its hook runs, so whatever the hook triggers appears after it in
    // the trace. A hook stays in the map and runs again each time its event recurs.
    void Record(const std::string& event) {
        trace.push_back(event);
        const auto hook = hooks.find(event);
        if (hook != hooks.end()) {
            hook->second();
        }
    }
    // The clock must move first, because the update is expected to count this frame's seconds: one
    // Frame(0.5f) gives an elapsed time of 0.5.
    void Frame(float seconds) {
        Time::BeginFrame(seconds);
        fsm.FSMUpdate();
    }

    FSM fsm;
    std::vector<std::string> trace;
    // Run after the callback that records the given event.
    std::map<std::string, std::function<void()>> hooks;
};

using Trace = std::vector<std::string>;

// Adding X to an empty machine enters it without ChangeState or an update. Y is only registered,
// so neither the current state nor the trace moves.
TEST_F(FSMTest, FirstStateAddedIsEnteredAtOnce) {
    FSM machine;
    machine.AddState(Make("X"));
    EXPECT_EQ(trace, Trace{"enter X"});
    machine.AddState(Make("Y"));
    EXPECT_EQ(machine.GetCurrentStateName(), "X");
    EXPECT_EQ(trace, Trace{"enter X"});
}

TEST_F(FSMTest, ChangeStateStepsThroughTheHierarchy) {
    struct Case {
        std::string from, to;
        Trace expected;
        std::vector<std::string> active, inactive;
    };
    // Exits run from the old state upwards to the nearest shared ancestor, then enters run down to
    // the new one. From A2 to Ab the shared ancestor is A, so A2 and A1 exit, Ab enters, and A
    // itself gets neither call. Ancestors of the current state count as active.
    const std::vector<Case> cases = {
        {"A", "A", {}, {"A"}, {"A1"}},
        {"A1", "A", {"exit A1"}, {"A"}, {"A1"}},
        {"A", "A1", {"enter A1"}, {"A", "A1"}, {"Ab"}},
        {"A1", "Ab", {"exit A1", "enter Ab"}, {"A", "Ab"}, {"A1"}},
        {"A", "B", {"exit A", "enter B"}, {"B"}, {"A"}},
        {"A1", "B1", {"exit A1", "exit A", "enter B", "enter B1"}, {"B", "B1"}, {"A", "A1"}},
        {"A2", "C", {"exit A2", "exit A1", "exit A", "enter C"}, {"C"}, {"A", "A1", "A2"}},
        {"C", "A2", {"exit C", "enter A", "enter A1", "enter A2"}, {"A", "A1", "A2"}, {"C", "Ab"}},
        {"A2", "Ab", {"exit A2", "exit A1", "enter Ab"}, {"A", "Ab"}, {"A1", "A2"}},
    };
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from + " -> " + c.to);
        // The move to the starting state makes callbacks of its own, so the trace is cleared
        // before the step under test.
        fsm.ChangeState(c.from);
        trace.clear();
        fsm.ChangeState(c.to);
        EXPECT_EQ(trace, c.expected);
        EXPECT_EQ(fsm.GetCurrentStateName(), c.to);
        for (const std::string& name : c.active) {
            EXPECT_TRUE(fsm.IsStateActive(name)) << name;
        }
        for (const std::string& name : c.inactive) {
            EXPECT_FALSE(fsm.IsStateActive(name)) << name;
        }
    }
    EXPECT_TRUE(log.StartingWith("[FSM").empty());
}

TEST_F(FSMTest, ChangeToTheCurrentStateKeepsItsTime) {
    fsm.ChangeState("A");
    Frame(0.5f);
    trace.clear();
    fsm.ChangeState("A");
    EXPECT_TRUE(trace.empty());
    EXPECT_FLOAT_EQ(fsm.CurrentStateElapsedTime(), 0.5f);
}

// Coming back from a child restarts the parent's elapsed time although its enter callback does not
// run again. The first poll of an interval fires whatever its length; with the old timer still in
// place, the second poll, far less than 10 s later, would be false.
TEST_F(FSMTest, ReturnToParentRestartsItsTimers) {
    fsm.ChangeState("A");
    Frame(0.5f);
    EXPECT_TRUE(fsm.RunAtInterval(10.0f));
    fsm.ChangeState("A1");
    Frame(0.25f);
    fsm.ChangeState("A");
    EXPECT_FLOAT_EQ(fsm.CurrentStateElapsedTime(), 0.0f);
    // The interval timer restarted too: the next poll is a first one.
    Frame(0.25f);
    EXPECT_TRUE(fsm.RunAtInterval(10.0f));
}

TEST_F(FSMTest, TimeLimits) {
    struct Case {
        FSMState state;
        int frames;
        std::string expectedState;
    };
    // The elapsed time has to exceed the limit. With frames of 0.25 s, a limit of 0.75 is met
    // exactly at the third frame, which is not enough, and passed at the fourth with 1.0. A limit
    // of 0 is passed at the first frame. Multiples of 0.25 are exact in binary, so rounding plays
    // no part.
    const std::vector<Case> cases = {
        // Left on its first update.
        {Make("T", "", "C", 0.0f), 1, "C"},
        // Never left by time.
        {Make("T", "", "C", -1.0f), 100, "T"},
        // 0.75 s is not over after three frames of 0.25 s (not strictly less), over after four.
        {Make("T", "", "C", 0.75f), 3, "T"},
        {Make("T", "", "C", 0.75f), 4, "C"},
        // The next state wins over the parent.
        {Make("T", "B", "C", 0.0f), 1, "C"},
        // No next state: back to the parent, whose enter does not run again.
        {Make("T", "B", "", 0.0f), 1, "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state.duration) + " " + c.state.parentStateName + " x" +
                     std::to_string(c.frames));
        // Starting from T's parent, or from C when it has none, means that a later return to B
        // finds B already active.
        fsm.ChangeState(c.state.parentStateName.empty() ? "C" : "B");
        fsm.AddState(c.state);
        fsm.ChangeState("T");
        trace.clear();
        for (int i = 0; i < c.frames; ++i) {
            Frame(0.25f);
        }
        EXPECT_EQ(fsm.GetCurrentStateName(), c.expectedState);
        // There is no "enter B" here, because B stayed active as the parent for as long as T was
        // current.
        if (c.expectedState == "B") {
            EXPECT_EQ(trace, (Trace{"exec T", "exit T"}));
        }
        // T may still be current, as in the case without a limit, and the machine refuses to
        // remove its current state. Leaving it first lets the next case register its own T.
        fsm.ChangeState("A");
        fsm.RemoveState("T");
    }
}

// T has a limit of 0 and C as its next state, so a check made on T after its execute would end in
// C instead of B.
TEST_F(FSMTest, TimeLimitIsJudgedOnTheStateCurrentAfterExecute) {
    fsm.AddState(Make("T", "", "C", 0.0f));
    fsm.ChangeState("T");
    // T's execute moves on to B: B has no limit, so nothing else happens this frame.
    hooks["exec T"] = [this] { fsm.ChangeState("B"); };
    Frame(0.25f);
    EXPECT_EQ(fsm.GetCurrentStateName(), "B");
}

// A paused frame adds no time and runs no execute callback, while ChangeState still makes its exit
// and enter calls. After resuming, B has counted only the 0.5 s of the frame that ran.
TEST_F(FSMTest, PauseStopsTimeAndExecuteButNotChanges) {
    fsm.Pause(true);
    EXPECT_FALSE(fsm.IsRunning());
    Frame(0.5f);
    EXPECT_TRUE(trace.empty());
    EXPECT_FLOAT_EQ(fsm.CurrentStateElapsedTime(), 0.0f);
    fsm.ChangeState("B");
    EXPECT_EQ(trace, (Trace{"exit A", "enter B"}));
    fsm.Pause(false);
    Frame(0.5f);
    EXPECT_EQ(trace.back(), "exec B");
    EXPECT_FLOAT_EQ(fsm.CurrentStateElapsedTime(), 0.5f);
}

TEST_F(FSMTest, RunAtIntervalFiresOncePerInterval) {
    std::vector<bool> fired;
    // The poll happens inside A's execute callback, which already sees the current frame's time.
    hooks["exec A"] = [&] { fired.push_back(fsm.RunAtInterval(0.5f)); };
    for (int i = 0; i < 5; ++i) {
        Frame(0.25f);
    }
    // Elapsed 0.25 (first call), 0.5, 0.75 (= 0.25 + 0.5 exactly), 1.0, 1.25.
    EXPECT_EQ(fired, (std::vector<bool>{true, false, true, false, true}));
    hooks.clear();
    // Entering B starts a new interval timer, so the poll fires at once in spite of the 100 s
    // interval.
    fsm.ChangeState("B");
    Frame(0.25f);
    EXPECT_TRUE(fsm.RunAtInterval(100.0f));
}

TEST_F(FSMTest, ChangeFromInsideEnterRunsAfterTheChangeInProgress) {
    LogCapture log;
    // B's enter redirects to C while a change towards B1 is still on its way down.
    hooks["enter B"] = [this] { fsm.ChangeState("C"); };
    // The request for C is held until B1 has been entered. Only then is the whole branch left
    // again, B1 before B.
    fsm.ChangeState("B1");
    EXPECT_EQ(trace, (Trace{"exit A", "enter B", "enter B1", "exit B1", "exit B", "enter C"}));
    EXPECT_EQ(fsm.GetCurrentStateName(), "C");
    EXPECT_FALSE(fsm.IsStateActive("B"));
    EXPECT_TRUE(log.StartingWith("[FSM").empty());
}

TEST_F(FSMTest, ChangeFromInsideExitNeverExitsTwice) {
    // An exit callback that always asks for a change would re-exit its own state for ever
    // if the request ran at once.
    hooks["exit A"] = [this] { fsm.ChangeState("C"); };
    fsm.ChangeState("B");
    EXPECT_EQ(trace, (Trace{"exit A", "enter B", "exit B", "enter C"}));
    EXPECT_EQ(fsm.GetCurrentStateName(), "C");
}

// The request made during the entry applies to S, whose next state is C. Applied to A, it would
// find neither a next state nor a parent.
TEST_F(FSMTest, ExitStateFromInsideEnterFollowsTheEnteredState) {
    fsm.AddState(Make("S", "", "C"));
    hooks["enter S"] = [this] { fsm.ExitState(); };
    fsm.ChangeState("S");
    EXPECT_EQ(trace, (Trace{"exit A", "enter S", "exit S", "enter C"}));
}

// The first three calls leave A current and make no callbacks: an unknown target, an exit from a
// state with nowhere to go, and the removal of the current state. The log lines name the state
// that was current at the time.
TEST_F(FSMTest, FaultsAreLoggedAndChangeNothing) {
    LogCapture log;
    fsm.ChangeState("missing");
    fsm.ExitState();
    fsm.RemoveState("A");
    // A parent that is not registered: the step is made but reported.
    fsm.AddState(Make("X", "ghost"));
    fsm.ChangeState("X");
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "[FSM PROBLEM] Change State problem - A",
                             "[FSM PROBLEM] Exit State problem - A",
                             "[FSM] Can't remove current state: A",
                             "[FSM PROBLEM] Invalid change state A -> X",
                         }));
    // The step to a state with an unregistered parent records the entry alone; A gets no exit
    // callback.
    EXPECT_EQ(trace, Trace{"enter X"});
    EXPECT_EQ(fsm.GetCurrentStateName(), "X");
}

// L is its own parent, and P and Q are each other's, so a walk up the parents would have no end
// unless it were cut. Q still counts as an active ancestor of P.
TEST_F(FSMTest, ParentLoopsAreCutAndLogged) {
    LogCapture log;
    fsm.AddState(Make("L", "L"));
    fsm.AddState(Make("P", "Q"));
    fsm.AddState(Make("Q", "P"));
    fsm.ChangeState("L");
    EXPECT_TRUE(fsm.IsStateActive("L"));
    fsm.ChangeState("P");
    EXPECT_TRUE(fsm.IsStateActive("Q"));
    EXPECT_FALSE(fsm.IsStateActive("A"));
    EXPECT_FALSE(log.StartingWith("[FSM PROBLEM] Parent state loop - ").empty());
}

// Replacing the current state keeps it current without an exit or enter call, and the next update
// already uses the new execute callback.
TEST_F(FSMTest, AddStateReplacesTheRegisteredState) {
    FSMState replacement = Make("A");
    replacement.onExecuteSelector = [this] { Record("new exec A"); };
    fsm.AddState(replacement);
    EXPECT_TRUE(trace.empty());
    Frame(0.1f);
    EXPECT_EQ(trace, Trace{"new exec A"});
}

// Bind ties a method to a particular object through its address, so the owner has to outlive the
// calls. It is declared before the machine for that reason.
TEST_F(FSMTest, BindCallsTheOwnersMethod) {
    struct Owner {
        void fsmIdleOnEnter() { ++entered; }
        int entered = 0;
    } owner;
    FSM machine;
    FSMState idle;
    idle.stateName = "fsmIdle";
    idle.onEnterSelector = FSMState::Bind(&owner, &Owner::fsmIdleOnEnter);
    machine.AddState(idle);
    EXPECT_EQ(owner.entered, 1);
}

} // namespace
} // namespace km
