// Frame time for everything in the game: scaled game time, unscaled time and a real-time
// clock. The frame loop advances it once per frame; rules read it and never a system clock.
#pragma once

#include <cstdint>
#include <functional>

namespace km {

class Time {
public:
    // Seconds of game time since the previous frame (unscaled delta times timeScale).
    static float deltaTime() { return state().deltaTime; }
    static float unscaledDeltaTime() { return state().unscaledDeltaTime; }
    // Game time since start, in seconds; stands still while timeScale is 0.
    static double time() { return state().time; }
    static double unscaledTime() { return state().unscaledTime; }
    static float timeScale() { return state().timeScale; }
    static void SetTimeScale(float scale);
    static std::int64_t frameCount() { return state().frameCount; }
    // Seconds since start on the real-time clock (independent of timeScale and of frames).
    static double realtimeSinceStartup();

    // The real-time clock; the default reads a steady system clock. Headless runs and tests
    // install their own so that real time is deterministic too.
    using Clock = std::function<double()>;
    static void SetRealClock(Clock clock);

    // Called by the frame loop at the start of each frame with the unscaled step in seconds.
    static void BeginFrame(float unscaledStep);
    // Back to frame 0, time 0, scale 1 (a fresh run or a test).
    static void Reset();

private:
    struct State {
        float deltaTime = 0.0f;
        float unscaledDeltaTime = 0.0f;
        double time = 0.0;
        double unscaledTime = 0.0;
        float timeScale = 1.0f;
        std::int64_t frameCount = 0;
        Clock clock;
    };
    static State& state();
};

} // namespace km
