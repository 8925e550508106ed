/*
 * Holds one set of clock values per thread, which BeginFrame advances and the getters read.
 */
#include "engine/core/time.h"

#include <algorithm>
#include <chrono>

namespace km {

namespace {

double SteadySeconds() {
    // Zero is the first call to this function, not the launch of the process.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

Time::State& Time::state() {
    thread_local State s;
    return s;
}

void Time::SetTimeScale(float scale) { state().timeScale = std::max(0.0f, scale); }

double Time::realtimeSinceStartup() {
    const State& s = state();
    return s.clock ? s.clock() : SteadySeconds();
}

void Time::SetRealClock(Clock clock) { state().clock = std::move(clock); }

void Time::BeginFrame(float unscaledStep) {
    State& s = state();
    // The step is clamped first, so time never runs backwards. A step of 0.02 at scale 0.5 adds
    // 0.02 to unscaledTime and 0.01 to time.
    s.unscaledDeltaTime = std::max(0.0f, unscaledStep);
    s.deltaTime = s.unscaledDeltaTime * s.timeScale;
    s.unscaledTime += s.unscaledDeltaTime;
    s.time += s.deltaTime;
    ++s.frameCount;
}

void Time::Reset() {
    // An installed clock outlives the reset.
    Clock clock = std::move(state().clock);
    state() = State{};
    state().clock = std::move(clock);
}

} // namespace km
