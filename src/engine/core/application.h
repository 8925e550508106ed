// The frame loop and the application-wide events. RunFrame runs one frame in this order:
//   INPUT          hooks (input backends)
//   SCHEDULER      due delayed calls, then due routines, then hooks
//   UPDATE         Start where due, then Update of every active component (in the order the
//                  components were added), then hooks
//   LATE_UPDATE    LateUpdate of every active component, then hooks
//   TWEENS         hooks (tween engine)
//   END_OF_FRAME   WaitForEndOfFrame routines, deferred destruction, then hooks
//   SCENE_CHANGES  queued scene loads/unloads, then hooks
//   RENDER         hooks (renderer, UI)
// Hooks of one phase run by `order`, then in the order added. A throwing hook, component
// callback, delayed call or routine is one log line; the frame goes on. Everything runs on
// the main thread; components and objects added during a frame get their first Update in
// the next.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace km {

class Platform;

enum class FramePhase {
    INPUT = 0,
    SCHEDULER = 1,
    UPDATE = 2,
    LATE_UPDATE = 3,
    TWEENS = 4,
    END_OF_FRAME = 5,
    SCENE_CHANGES = 6,
    RENDER = 7,
};

class Application {
public:
    using FrameHook = std::function<void()>;

    // Adding a name that exists replaces that hook (so a layer can install itself twice).
    static void AddFrameHook(FramePhase phase, std::string name, FrameHook hook, int order = 0);
    static void RemoveFrameHook(std::string_view name);
    static bool HasFrameHook(std::string_view name);

    // One frame with this unscaled time step in seconds (Time::BeginFrame first).
    static void RunFrame(float unscaledStepSeconds);
    // Frames until quit is requested (Quit, PlatformServices::Quit, or PumpEvents false);
    // broadcasts OnApplicationQuit once at the end. Returns the exit code (0).
    static int Run(Platform& platform);
    // The platform of the running loop (nullptr outside Run unless set).
    static Platform* platform();
    static void SetPlatform(Platform* platform);
    // The phase being run, for asserts and diagnostics.
    static FramePhase currentPhase();
    // Off for runs that draw nothing (rooms played by the bot): frames then skip the render
    // phase, which only fills the draw list. On by default, per thread; a reset leaves it.
    static void SetRenderPhase(bool on);
    static bool renderPhase();

    // Broadcast OnApplicationPause / OnApplicationFocus to every live component when the
    // value changes.
    static void SetPaused(bool paused);
    static bool isPaused();
    static void SetFocus(bool focused);
    static bool isFocused();
    // Asks the loop to stop after this frame; OnApplicationQuit is broadcast once, at the end
    // of the frame in which quitting was asked for (or at once outside a frame).
    static void Quit();
    static bool isQuitting();

    // Back to a fresh engine: every object and scene destroyed (OnDestroy runs, so state
    // that components point at must outlive the reset), delayed calls, routines and scene
    // listeners dropped, Time reset (its real clock stays), pause/focus/quit cleared, then the
    // reset listeners run. Frame hooks, reset listeners, scene and template registrations stay.
    static void ResetForTests();
    // Before the process exits: the same teardown, so every object (the persistent managers
    // too) is destroyed while what it touches still exists, never by static destructors.
    static void Shutdown();
    // For layers with their own state (tweens, input): called by ResetForTests.
    static void AddResetListener(std::string name, std::function<void()> listener);
};

} // namespace km
