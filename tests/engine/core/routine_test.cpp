/*
 * Checks when coroutine routines start, resume and stop relative to frames and clocks. A routine
 * is started through a component, runs at once to its first wait and is then resumed by later
 * frames; its handle tells whether it is still running. The routines write into locals of the test
 * through references, so the size of a list or a flag shows how far a body got. Stopping a
 * routine, or destroying or deactivating its owner, must keep the rest of the body from running
 * and release what it holds.
 */
#include "engine/core/game_object.h"
#include "engine/core/routine.h"
#include "engine_fixture.h"

#include <stdexcept>

namespace km::test {
namespace {

struct Recorder : Component {
    // Stays null where a test needs the component only as the owner of a routine; Update then
    // records nothing.
    std::vector<std::string>* log = nullptr;
    void Update() override {
        if (log) {
            log->push_back("Update");
        }
    }
};

using RoutineTest = EngineFixture;

// Leaves one entry while waiting and two once finished, so at.size() shows the state. The
// coroutine keeps only a reference to at, so the vector must live as long as the routine can still
// resume.
Routine WaitGame(float seconds, std::vector<double>& at) {
    at.push_back(Time::time());
    co_await WaitForSeconds(seconds);
    at.push_back(Time::time());
}

TEST_F(RoutineTest, RunsAtOnceToTheFirstWaitThenWaitsGameTime) {
    auto* c = GameObject::Create("o")->AddComponent<Recorder>();
    std::vector<double> at;
    RoutineHandle h = c->StartCoroutine(WaitGame(0.5f, at));
    ASSERT_EQ(at.size(), 1u) << "the body up to the first wait runs inside StartCoroutine";
    EXPECT_TRUE(h.IsRunning());
    Frames(29);
    EXPECT_EQ(at.size(), 1u);
    Frames(1);
    ASSERT_EQ(at.size(), 2u);
    // Game time is the sum of thirty steps. The float step is slightly above 1/60, so the sum just
    // passes 0.5 on the 30th frame rather than the 31st.
    EXPECT_DOUBLE_EQ(at[1], 30.0 * static_cast<double>(kStep));
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(Routines::RunningCount(), 0u);
}

// At scale 0 no game time passes, so 120 frames bring the wait no nearer. At scale 2 each step
// counts double, and 30 frames give 30 * 2 / 60 = 1 s.
TEST_F(RoutineTest, GameTimeWaitsFollowTimeScale) {
    auto* c = GameObject::Create("o")->AddComponent<Recorder>();
    std::vector<double> at;
    c->StartCoroutine(WaitGame(1.0f, at));
    Time::SetTimeScale(0.0f);
    Frames(120);
    EXPECT_EQ(at.size(), 1u);
    Time::SetTimeScale(2.0f);
    Frames(30);
    EXPECT_EQ(at.size(), 2u);
}

TEST_F(RoutineTest, RealTimeWaitsUseTheRealClock) {
    double clock = 10.0;
    Time::SetRealClock([&] { return clock; });
    auto* c = GameObject::Create("o")->AddComponent<Recorder>();
    bool done = false;
    // The flag comes in as a parameter because a coroutine keeps its parameters but not the
    // captures of its lambda. The lambda object is gone after this statement, while the routine
    // resumes much later.
    c->StartCoroutine([](bool& flag) -> Routine {
        co_await WaitForSecondsRealtime(2.0f);
        flag = true;
    }(done));
    Time::SetTimeScale(0.0f);
    Frames(5);
    // The wait began at 10.0 and lasts 2 s, so 11.9 is too early and 12.0 is enough. The time
    // scale of 0 shows that game time plays no part.
    clock = 11.9;
    Frames(1);
    EXPECT_FALSE(done);
    clock = 12.0;
    Frames(1);
    EXPECT_TRUE(done);
}

TEST_F(RoutineTest, EndOfFrameResumesAfterUpdateInTheSameFrame) {
    std::vector<std::string> log;
    auto* c = GameObject::Create("o")->AddComponent<Recorder>();
    c->log = &log;
    // Uses up frame 1 and the component's start, so the log below begins with frame 2.
    Frames(1);
    log.clear();
    c->StartCoroutine([](std::vector<std::string>& out) -> Routine {
        co_await NextFrame();
        out.push_back("next frame");
        co_await WaitForEndOfFrame();
        out.push_back("end of frame " + std::to_string(Time::frameCount()));
        co_await WaitForEndOfFrame();
        out.push_back("end of frame " + std::to_string(Time::frameCount()));
    }(log));
    Frames(2);
    // NextFrame resumes before Update and WaitForEndOfFrame after it, so both fit into frame 2.
    // Waiting for the end of the frame again while already there leads to the end of frame 3, not
    // to a second resume in frame 2.
    EXPECT_EQ(log, (std::vector<std::string>{"next frame", "Update", "end of frame 2", "Update",
                                             "end of frame 3"}));
}

// gate is a reference, so the condition sees the value the test sets later and not the one at the
// start.
Routine Child(std::vector<std::string>& out, const bool& gate) {
    out.push_back("child begins");
    co_await WaitUntil([&gate] { return gate; });
    out.push_back("child ends");
}

Routine Parent(std::vector<std::string>& out, const bool& gate) {
    out.push_back("parent begins");
    // Starting the child and waiting for it is one step; the child's first line runs before the
    // parent is suspended.
    co_await Child(out, gate);
    out.push_back("parent resumes");
    co_await WaitForSeconds(0.1f);
    out.push_back("parent ends");
}

TEST_F(RoutineTest, WaitUntilAndNestedRoutines) {
    auto* c = GameObject::Create("o")->AddComponent<Recorder>();
    bool gate = false;
    std::vector<std::string> steps;
    RoutineHandle h = c->StartCoroutine(Parent(steps, gate));
    Frames(10);
    EXPECT_EQ(steps, (std::vector<std::string>{"parent begins", "child begins"}));
    gate = true;
    Frames(1);
    EXPECT_EQ(steps.back(), "parent resumes") << "the parent goes on at once when the child ends";
    // Six steps of 1/60 s cover the parent's last wait of 0.1 s.
    Frames(6);
    EXPECT_EQ(steps.back(), "parent ends");
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, AwaitingAHandleWaitsForThatRoutine) {
    auto* c = GameObject::Create("o")->AddComponent<Recorder>();
    std::vector<double> at;
    RoutineHandle first = c->StartCoroutine(WaitGame(0.25f, at));
    bool after = false;
    c->StartCoroutine([](RoutineHandle h, bool& flag) -> Routine {
        co_await h;
        flag = true;
    }(first, after));
    Frames(15);
    EXPECT_EQ(at.size(), 2u);
    // The awaited routine ends in frame 15; one more frame is allowed for the waiting one to
    // notice it.
    Frames(1);
    EXPECT_TRUE(after);
}

// Each wait takes six frames, so ten are enough for the routines that were not stopped. Stopping
// ha leaves b and d to finish, and a keeps only its first entry.
TEST_F(RoutineTest, StoppedRoutinesNeverResume) {
    auto* c = GameObject::Create("o")->AddComponent<Recorder>();
    std::vector<double> a, b, d;
    RoutineHandle ha = c->StartCoroutine(WaitGame(0.1f, a));
    c->StartCoroutine(WaitGame(0.1f, b));
    Routines::Start(WaitGame(0.1f, d)); // owner-less: only StopAll of its owner spares it
    c->StopCoroutine(ha);
    EXPECT_FALSE(ha.IsRunning());
    Frames(10);
    EXPECT_EQ(a.size(), 1u);
    EXPECT_EQ(b.size(), 2u);
    c->StartCoroutine(WaitGame(0.1f, a));
    c->StopAllCoroutines();
    Frames(10);
    // One entry comes from the first run and one from the second; a third would mean that
    // StopAllCoroutines let the wait end.
    EXPECT_EQ(a.size(), 2u) << "only the start of the second run";
    EXPECT_EQ(d.size(), 2u);
}

// Each case ends the owner in another way right after the start. The wait needs six frames, so a
// destruction that takes effect at the end of the first one is still in time, and twenty frames
// would reveal any late resume.
TEST_F(RoutineTest, RoutinesStopWithTheirOwner) {
    struct Case {
        const char* what;
        void (*end)(GameObject* object, Component* component);
    };
    const Case cases[] = {
        {"component destroyed", [](GameObject*, Component* c) { Component::Destroy(c); }},
        {"object destroyed", [](GameObject* o, Component*) { GameObject::Destroy(o); }},
        {"object deactivated", [](GameObject* o, Component*) { o->SetActive(false); }},
        {"parent deactivated",
         [](GameObject* o, Component*) { o->transform()->parent()->gameObject()->SetActive(false); }},
    };
    for (const Case& tc : cases) {
        // Gives each case an empty engine, so that no object of the case before it is left.
        Application::ResetForTests();
        GameObject* parent = GameObject::Create("parent");
        GameObject* object = GameObject::Create("child", parent);
        auto* c = object->AddComponent<Recorder>();
        std::vector<double> at;
        RoutineHandle h = c->StartCoroutine(WaitGame(0.1f, at));
        tc.end(object, c);
        Frames(20);
        EXPECT_EQ(at.size(), 1u) << tc.what;
        EXPECT_FALSE(h.IsRunning()) << tc.what;
    }
}

// Unlike deactivating the object, switching off the component alone leaves its routine to finish.
TEST_F(RoutineTest, DisablingTheComponentDoesNotStopItsRoutines) {
    auto* c = GameObject::Create("o")->AddComponent<Recorder>();
    std::vector<double> at;
    c->StartCoroutine(WaitGame(0.1f, at));
    c->SetEnabled(false);
    Frames(10);
    EXPECT_EQ(at.size(), 2u);
}

TEST_F(RoutineTest, StartOnAnInactiveObjectIsRefused) {
    GameObject* o = GameObject::Create("o");
    auto* c = o->AddComponent<Recorder>();
    o->SetActive(false);
    LogCapture log;
    std::vector<double> at;
    RoutineHandle h = c->StartCoroutine(WaitGame(0.1f, at));
    EXPECT_FALSE(h.IsRunning());
    // An empty list shows that not even the part before the first wait was run.
    EXPECT_TRUE(at.empty());
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(RoutineTest, StopFromInsideAndExceptions) {
    auto* c = GameObject::Create("o")->AddComponent<Recorder>();
    int steps = 0;
    RoutineHandle self;
    // The handle is passed by reference because it gets its value only when StartCoroutine
    // returns. The first NextFrame is needed for the same reason: without it the body would read
    // the handle before the assignment.
    self = c->StartCoroutine([](int& n, RoutineHandle& me) -> Routine {
        co_await NextFrame();
        ++n;
        Routines::Stop(me);
        co_await NextFrame();
        ++n;
    }(steps, self));
    LogCapture log;
    RoutineHandle thrower = c->StartCoroutine([](int& n) -> Routine {
        co_await NextFrame();
        throw std::runtime_error("broken");
        ++n;
    }(steps));
    Frames(5);
    // Only the first increment counts; after the routine has stopped itself, the wait that follows
    // does not return.
    EXPECT_EQ(steps, 1);
    EXPECT_FALSE(self.IsRunning());
    EXPECT_FALSE(thrower.IsRunning());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("broken"), std::string::npos);
    EXPECT_EQ(Routines::RunningCount(), 0u);
}

TEST_F(RoutineTest, FramesOfStoppedRoutinesAreFreed) {
    auto* c = GameObject::Create("o")->AddComponent<Recorder>();
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> watch = alive;
    c->StartCoroutine([](std::shared_ptr<int> keep) -> Routine {
        co_await WaitForSeconds(100.0f);
        (void)keep;
    }(std::move(alive)));
    EXPECT_FALSE(watch.expired());
    GameObject::Destroy(c->gameObject());
    Frames(1);
    EXPECT_TRUE(watch.expired());
}

} // namespace
} // namespace km::test
