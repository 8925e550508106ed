/*
 * Drives the game frame by frame through a fixed sequence of phases, with the hooks and the pause,
 * focus and quit flags held in one AppState. Run pumps the platform, passes its time step to
 * RunFrame and then presents. RunFrame does the engine's own work for a phase first and calls
 * RunHooks for that phase afterwards. A quit request does not cut a frame short: the loop sees it
 * at its next check, and RunFrame, Run and Quit share one latch so that the quit event goes out
 * once.
 */
#include "engine/core/application.h"

#include "engine/core/component_lifecycle.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/core/platform_services.h"
#include "engine/core/routine.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scheduler.h"
#include "engine/core/time.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace km {

namespace {

struct HookBody {
    std::string name;
    Application::FrameHook fn;
};

struct Hook {
    FramePhase phase;
    // Shared so a phase can hold on to the hooks it runs without copying names and functions.
    std::shared_ptr<const HookBody> body;
    int order;
    std::uint64_t seq;
};

struct AppState {
    std::vector<Hook> hooks; // sorted by phase, order, seq
    std::uint64_t nextHookSeq = 1;
    // Names are unique here; the order is that of first registration.
    std::vector<std::pair<std::string, std::function<void()>>> resetListeners;
    Platform* platform = nullptr;
    // Outside a frame the loop counts as past its end, so end-of-frame waits mean the next one.
    FramePhase phase = FramePhase::RENDER;
    bool inFrame = false;
    bool paused = false;
    bool focused = true;
    // Latch for BroadcastQuitOnce; only ResetForTests clears it.
    bool quitBroadcast = false;
    bool renderPhase = true;
    // Kept empty between phases, just to reuse its capacity in RunHooks.
    std::vector<std::shared_ptr<const HookBody>> spareRun;
};

// One state per thread: hooks and flags set on one thread are not seen by another.
AppState& State() {
    thread_local AppState s;
    return s;
}

void RunHooks(FramePhase phase) {
    AppState& s = State();
    s.phase = phase;
    // A hook may add or remove hooks: run the ones present now.
    std::vector<std::shared_ptr<const HookBody>> toRun = std::move(s.spareRun);
    toRun.clear();
    for (const Hook& h : s.hooks) {
        if (h.phase == phase) {
            toRun.push_back(h.body);
        }
    }
    for (const auto& hook : toRun) {
        try {
            // A hook removed by an earlier one of this phase still runs this time, as the list
            // shares its body; one added now is not in the list and waits for the phase to run
            // again.
            hook->fn();
        } catch (const std::exception& e) {
            TQDebug::LogProblem("Frame hook \"" + hook->name + "\" threw: " + e.what());
        }
    }
    // Releases the bodies now, so a removed hook's captures do not linger until the next phase.
    toRun.clear();
    State().spareRun = std::move(toRun);
}

void BroadcastQuitOnce() {
    AppState& s = State();
    if (s.quitBroadcast) {
        return;
    }
    // Set before the broadcast, so a handler that calls Quit cannot start a second one.
    s.quitBroadcast = true;
    ComponentLifecycle::Broadcast([](Component& c) { ComponentLifecycle::CallQuit(c); });
}

} // namespace

void Application::AddFrameHook(FramePhase phase, std::string name, FrameHook hook, int order) {
    // Names are unique across phases, so this may take the hook out of another phase. The new
    // entry gets a new seq: with A (seq 1) and B (seq 2) at equal order, adding A again gives it
    // seq 3 and B runs first.
    RemoveFrameHook(name);
    AppState& s = State();
    s.hooks.push_back({phase, std::make_shared<const HookBody>(HookBody{std::move(name), std::move(hook)}),
                       order, s.nextHookSeq++});
    std::stable_sort(s.hooks.begin(), s.hooks.end(), [](const Hook& a, const Hook& b) {
        // Phase outweighs order: a RENDER hook with order -5 still runs after an INPUT hook with
        // order 10.
        if (a.phase != b.phase) {
            return a.phase < b.phase;
        }
        if (a.order != b.order) {
            return a.order < b.order;
        }
        return a.seq < b.seq;
    });
}

void Application::RemoveFrameHook(std::string_view name) {
    auto& hooks = State().hooks;
    hooks.erase(
        std::remove_if(hooks.begin(), hooks.end(), [&](const Hook& h) { return h.body->name == name; }),
        hooks.end());
}

bool Application::HasFrameHook(std::string_view name) {
    const auto& hooks = State().hooks;
    return std::any_of(hooks.begin(), hooks.end(), [&](const Hook& h) { return h.body->name == name; });
}

void Application::RunFrame(float unscaledStepSeconds) {
    AppState& s = State();
    // While this is set, Quit leaves the broadcast to the end of the frame.
    s.inFrame = true;
    Time::BeginFrame(unscaledStepSeconds);

    RunHooks(FramePhase::INPUT);

    // Set by hand because the engine work below runs before RunHooks would set it; currentPhase
    // must already be right for delayed calls and routines.
    s.phase = FramePhase::SCHEDULER;
    Scheduler::RunDueCalls();
    Routines::ResumeDue();
    RunHooks(FramePhase::SCHEDULER);

    s.phase = FramePhase::UPDATE;
    ComponentLifecycle::RunStartAndUpdate();
    RunHooks(FramePhase::UPDATE);

    s.phase = FramePhase::LATE_UPDATE;
    ComponentLifecycle::RunLateUpdate();
    RunHooks(FramePhase::LATE_UPDATE);

    RunHooks(FramePhase::TWEENS);

    s.phase = FramePhase::END_OF_FRAME;
    Routines::ResumeEndOfFrame();
    // After the end-of-frame routines, so those can still reach objects whose destruction was
    // requested earlier in the frame.
    ComponentLifecycle::ProcessDestroyRequests();
    RunHooks(FramePhase::END_OF_FRAME);

    s.phase = FramePhase::SCENE_CHANGES;
    SceneManager::ProcessSceneChanges();
    RunHooks(FramePhase::SCENE_CHANGES);

    if (s.renderPhase) {
        RunHooks(FramePhase::RENDER);
    } else {
        // Without the hooks the phase must still end on RENDER, the value that stands for "between
        // frames".
        s.phase = FramePhase::RENDER;
    }

    s.inFrame = false;
    if (PlatformServices::QuitRequested()) {
        BroadcastQuitOnce();
    }
}

int Application::Run(Platform& platform) {
    AppState& s = State();
    // Put back at the end, so a Run inside another leaves the outer platform in place.
    Platform* previous = s.platform;
    s.platform = &platform;
    while (!PlatformServices::QuitRequested()) {
        if (!platform.PumpEvents()) {
            // Records the request so that isQuitting is true for the quit handlers; no further
            // frame runs.
            PlatformServices::Quit();
            break;
        }
        RunFrame(platform.NextFrameStep());
        platform.Present();
    }
    // Needed when quitting was asked for before the first frame or by PumpEvents; after a frame
    // that saw the request, the latch makes this do nothing.
    BroadcastQuitOnce();
    s.platform = previous;
    return 0;
}

Platform* Application::platform() {
    return State().platform;
}
void Application::SetPlatform(Platform* platform) {
    State().platform = platform;
}
void Application::SetRenderPhase(bool on) {
    State().renderPhase = on;
}
bool Application::renderPhase() {
    return State().renderPhase;
}
FramePhase Application::currentPhase() {
    return State().phase;
}

void Application::SetPaused(bool paused) {
    AppState& s = State();
    if (s.paused == paused) {
        return;
    }
    // Stored before the broadcast, so handlers that ask isPaused get the new value.
    s.paused = paused;
    ComponentLifecycle::Broadcast([paused](Component& c) { ComponentLifecycle::CallPause(c, paused); });
}

bool Application::isPaused() {
    return State().paused;
}

void Application::SetFocus(bool focused) {
    AppState& s = State();
    if (s.focused == focused) {
        return;
    }
    s.focused = focused;
    ComponentLifecycle::Broadcast([focused](Component& c) { ComponentLifecycle::CallFocus(c, focused); });
}

bool Application::isFocused() {
    return State().focused;
}

void Application::Quit() {
    PlatformServices::Quit();
    if (!State().inFrame) {
        BroadcastQuitOnce();
    }
}

bool Application::isQuitting() {
    return PlatformServices::QuitRequested();
}

void Application::ResetForTests() {
    Routines::Reset();
    Scheduler::Reset();
    SceneManager::Reset();
    ComponentLifecycle::Reset();
    // OnDestroy above may have scheduled work of its own.
    Routines::Reset();
    Scheduler::Reset();
    Time::Reset();
    AppState& s = State();
    s.phase = FramePhase::RENDER;
    s.inFrame = false;
    s.paused = false;
    s.focused = true;
    s.quitBroadcast = false;
    PlatformServices::ClearQuitRequest();
    // A copy, because a listener may call AddResetListener, which can reallocate the vector being
    // walked.
    auto listeners = s.resetListeners;
    for (auto& [name, fn] : listeners) {
        fn();
    }
}

void Application::Shutdown() {
    ResetForTests();
}

void Application::AddResetListener(std::string name, std::function<void()> listener) {
    auto& listeners = State().resetListeners;
    for (auto& [existing, fn] : listeners) {
        if (existing == name) {
            // Replaced in place, so the listener keeps its position in the run order.
            fn = std::move(listener);
            return;
        }
    }
    listeners.emplace_back(std::move(name), std::move(listener));
}

} // namespace km
