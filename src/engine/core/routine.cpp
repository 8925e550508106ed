/*
 * Runs coroutines in steps across frames. Start wraps a Routine in a RoutineRunner and runs it to
 * its first wait; Suspend records what it waits for, and ResumeDue or ResumeEndOfFrame continues
 * it once that is met. When one routine awaits another, both share the runner, whose leaf moves to
 * the child and back to the parent at its end. Stopping a routine leaves its runner in the list,
 * marked finished, until Purge removes it after a resume pass. The list is thread-local, so a
 * routine must be started, stopped and resumed on the same thread.
 */
#include "engine/core/routine.h"

#include "engine/core/application.h"
#include "engine/core/engine_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace km {

namespace detail {

// One started routine with everything it awaits. Promises hold raw pointers to it, so the list
// stores it through unique_ptr: the address stays the same when the vector grows.
struct RoutineRunner {
    std::uint64_t id = 0;
    const EngineObject* owner = nullptr;
    std::weak_ptr<void> token;
    // The outermost frame, owned by the runner.
    Routine::Handle top;
    // The innermost frame, the one to resume next; it is not owned through this handle.
    Routine::Handle leaf;
    RoutineWait wait;
    double until = 0.0;         // GAME_TIME / REAL_TIME
    std::int64_t waitFrame = 0; // the frame the wait began in (END_OF_FRAME: the frame to resume in)
    bool running = false;       // inside resume()
    // Set by a stop request. If the routine is executing at that moment, its frame lives on until
    // control is back in Resume.
    bool stopped = false;
    bool failed = false;
    bool finished = false; // frame destroyed

    // Asks the token and not the pointer, which may dangle by now. A routine without an owner is
    // not tied to any lifetime.
    bool OwnerGone() const { return owner && token.expired(); }
};

} // namespace detail

namespace {

using detail::RoutineRunner;
using detail::RoutineWait;

struct RoutineState {
    std::vector<std::unique_ptr<RoutineRunner>> runners;
    std::uint64_t nextId = 1;
};

RoutineState& State() {
    thread_local RoutineState s;
    return s;
}

void DestroyFrame(RoutineRunner* r) {
    if (r->finished) {
        return;
    }
    // Set before destroy(), because destructors of the routine's locals may call Stop or StopAll
    // and reach this runner again; they then return at once.
    r->finished = true;
    if (r->top) {
        Routine::Handle top = std::exchange(r->top, {});
        r->leaf = {};
        top.destroy(); // also destroys the routines it was awaiting
    }
}

void Resume(RoutineRunner* r) {
    // Cleared before resuming, since the code that runs may call Suspend and record its next wait,
    // which clearing afterwards would wipe out.
    r->wait = {};
    r->running = true;
    r->leaf.resume();
    r->running = false;
    // Control comes back when the routine waits, ends, fails or was stopped from inside. In all
    // but the first case the frame is destroyed here, where it is no longer executing.
    if (r->stopped || r->failed || !r->top || r->top.done()) {
        DestroyFrame(r);
    }
}

void StopRunner(RoutineRunner* r) {
    if (r->finished) {
        return;
    }
    r->stopped = true;
    // Destroying a coroutine while it executes is undefined, so a routine that stops itself is
    // only marked and Resume cleans up.
    if (!r->running) {
        DestroyFrame(r);
    }
}

RoutineRunner* FindRunner(std::uint64_t id) {
    for (auto& r : State().runners) {
        if (r->id == id) {
            return r.get();
        }
    }
    return nullptr;
}

bool Ready(const RoutineRunner& r, std::int64_t frame) {
    // A wait begun in frame 10 is met in frame 11 at the earliest, even one of zero seconds, so a
    // routine cannot be resumed twice in one frame by this path.
    if (frame <= r.waitFrame) {
        return false;
    }
    switch (r.wait.kind) {
    case RoutineWait::Kind::GAME_TIME:
        return Time::time() >= r.until;
    case RoutineWait::Kind::REAL_TIME:
        return Time::realtimeSinceStartup() >= r.until;
    case RoutineWait::Kind::NEXT_FRAME:
        return true;
    case RoutineWait::Kind::UNTIL:
        // A missing condition counts as met, so the routine goes on in the next frame.
        return !r.wait.until || r.wait.until();
    // End-of-frame waits belong to ResumeEndOfFrame, which does its own frame test.
    case RoutineWait::Kind::END_OF_FRAME:
    case RoutineWait::Kind::NONE:
        return false;
    }
    return false;
}

// Frees the runners, so it must not run while a loop over the list is still using one.
void Purge() {
    auto& runners = State().runners;
    runners.erase(std::remove_if(runners.begin(), runners.end(), [](const auto& r) { return r->finished; }),
                  runners.end());
}

} // namespace

// ---- Routine -------------------------------------------------------------------------------

Routine& Routine::operator=(Routine&& other) noexcept {
    // Without this test, assigning a routine to itself would destroy its own frame and keep the
    // dead handle.
    if (this != &other) {
        if (handle_) {
            handle_.destroy();
        }
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) {
        handle_.destroy();
    }
}

// A finished child makes its parent the leaf again and transfers control straight to it. The
// outermost routine has no continuation, so control returns to Resume. The same happens after a
// failure or a stop: the parent is not continued, and Resume destroys the whole chain.
std::coroutine_handle<>
Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    RoutineRunner* r = p.runner;
    if (p.continuation && r && !r->failed && !r->stopped) {
        r->leaf = p.continuation;
        return p.continuation;
    }
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
    std::string what = "unknown exception";
    try {
        // Rethrows the current exception just to learn its type and text; it goes no further than
        // the handlers below.
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    TQDebug::LogProblem("Routine stopped: it threw " + what);
    if (runner) {
        // The flag sits on the shared runner, so an exception in an awaited child ends the outer
        // routine too, and the parent cannot catch it.
        runner->failed = true;
    }
}

std::coroutine_handle<> Routine::Awaiter::await_suspend(Handle parent) noexcept {
    RoutineRunner* r = parent.promise().runner;
    if (r && r->stopped) {
        return std::noop_coroutine(); // stopped meanwhile: the child never starts
    }
    // Must be set before the child runs, which returning its handle causes: a wait inside the
    // child finds the runner through its own promise.
    child.promise().runner = r;
    child.promise().continuation = parent;
    if (r) {
        r->leaf = child;
    }
    return child;
}

// Turns a wait into an absolute deadline on the runner. At game time 12.0 a wait of 0.5 seconds
// sets until to 12.5, and the first pass at or after that resumes it. A coroutine without a runner
// records nothing.
void detail::Suspend(Routine::Handle leaf, RoutineWait wait) {
    RoutineRunner* r = leaf.promise().runner;
    if (!r) {
        return;
    }
    r->leaf = leaf;
    const std::int64_t frame = Time::frameCount();
    r->waitFrame = frame;
    switch (wait.kind) {
    case RoutineWait::Kind::GAME_TIME:
        r->until = Time::time() + wait.seconds;
        break;
    case RoutineWait::Kind::REAL_TIME:
        r->until = Time::realtimeSinceStartup() + wait.seconds;
        break;
    // Begun in frame 7 before that phase, the wait ends in frame 7; begun during the phase, it
    // ends in frame 8. A loop that waits for the end of frame thus runs once per frame.
    case RoutineWait::Kind::END_OF_FRAME:
        // Outside a frame, or past its END_OF_FRAME phase, the next frame's end is meant.
        r->waitFrame =
            static_cast<int>(Application::currentPhase()) >= static_cast<int>(FramePhase::END_OF_FRAME)
                ? frame + 1
                : frame;
        break;
    default:
        break;
    }
    // Moved last, because the switch above still reads it.
    r->wait = std::move(wait);
}

// ---- Routines ------------------------------------------------------------------------------

RoutineHandle Routines::Start(Routine routine, EngineObject* owner) {
    if (!routine.valid()) {
        return {};
    }
    RoutineState& s = State();
    auto runner = std::make_unique<RoutineRunner>();
    RoutineRunner* r = runner.get();
    r->id = s.nextId++;
    r->owner = owner;
    if (owner) {
        r->token = owner->WeakToken();
    }
    // The runner takes over the frame; otherwise the Routine parameter would destroy it on return.
    r->top = routine.Release();
    r->top.promise().runner = r;
    r->leaf = r->top;
    // Listed before the first run, so code inside the routine can already find it, for example
    // through StopAll.
    s.runners.push_back(std::move(runner));
    const RoutineHandle handle(r->id);
    Resume(r);
    return handle;
}

// An unknown or finished id is ignored. Ids count up and are not handed out again, so an old
// handle cannot stop a newer routine.
void Routines::Stop(RoutineHandle handle) {
    if (RoutineRunner* r = FindRunner(handle.id())) {
        StopRunner(r);
    }
}

void Routines::StopAll(const EngineObject* owner) {
    // Routines without an owner store null, so a null argument would otherwise stop all of them.
    if (!owner) {
        return;
    }
    // Index loop: stopping runs destructors, which may start routines.
    auto& runners = State().runners;
    for (std::size_t i = 0; i < runners.size(); ++i) {
        if (runners[i]->owner == owner) {
            StopRunner(runners[i].get());
        }
    }
}

// False as soon as the owner is gone, even before ResumeDue has stopped the routine. RunningCount
// does not look at owners and still counts it until then.
bool Routines::IsRunning(RoutineHandle handle) {
    const RoutineRunner* r = FindRunner(handle.id());
    return r && !r->finished && !r->stopped && !r->OwnerGone();
}

std::size_t Routines::RunningCount() {
    const auto& runners = State().runners;
    return static_cast<std::size_t>(std::count_if(runners.begin(), runners.end(),
                                                  [](const auto& r) { return !r->finished && !r->stopped; }));
}

void Routines::ResumeDue() {
    auto& runners = State().runners;
    const std::int64_t frame = Time::frameCount();
    // Routines started from here on had their first run already.
    const std::size_t count = runners.size();
    for (std::size_t i = 0; i < count && i < runners.size(); ++i) {
        RoutineRunner* r = runners[i].get();
        // A routine may be executing already if this pass was called from inside it; resuming it
        // again would be undefined.
        if (r->finished || r->running) {
            continue;
        }
        // Tested before Ready, so that neither the routine nor its wait condition runs after its
        // owner was freed.
        if (r->OwnerGone()) {
            StopRunner(r);
            continue;
        }
        if (Ready(*r, frame)) {
            Resume(r);
        }
    }
    Purge();
}

void Routines::ResumeEndOfFrame() {
    auto& runners = State().runners;
    const std::int64_t frame = Time::frameCount();
    const std::size_t count = runners.size();
    for (std::size_t i = 0; i < count && i < runners.size(); ++i) {
        RoutineRunner* r = runners[i].get();
        // Waits moved to the next frame have a waitFrame above the current one and are left for
        // that frame's pass.
        if (r->finished || r->running || r->wait.kind != RoutineWait::Kind::END_OF_FRAME ||
            r->waitFrame > frame) {
            continue;
        }
        if (r->OwnerGone()) {
            StopRunner(r);
            continue;
        }
        Resume(r);
    }
    Purge();
}

void Routines::Reset() {
    auto& runners = State().runners;
    // Destroying a frame runs game destructors; take the list first so they see it empty.
    std::vector<std::unique_ptr<RoutineRunner>> all = std::move(runners);
    runners.clear();
    // Routines started by destructors in this loop go into the emptied list and outlive the reset.
    // The id counter keeps going, so handles from before match none of them.
    for (auto& r : all) {
        r->stopped = true;
        DestroyFrame(r.get());
    }
}

} // namespace km
