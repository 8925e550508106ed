// Named delayed calls, as game code schedules its methods: Invoke, InvokeRepeating,
// CancelInvoke, IsInvoking. Calls run on the main thread in the frame's scheduler phase, in
// order of due time, then of scheduling. A call whose owner has been freed is dropped; a call
// still fires after the state that scheduled it has been left (owners check their state).
// Components use the same calls through their own members (Component::Invoke...).
#pragma once

#include "engine/core/time_mode.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace km {

class EngineObject;

class Scheduler {
public:
    using Call = std::function<void()>;

    // Runs `fn` once, `delaySeconds` from now (at the earliest in the next scheduler phase).
    // `owner` may be null: such a call lives until cancelled or the engine is reset.
    static void Invoke(EngineObject* owner, std::string name, float delaySeconds, Call fn,
                       TimeMode mode = TimeMode::GAME);
    // Runs `fn` after `delaySeconds`, then every `intervalSeconds` (an interval <= 0 means
    // once per frame). Missed repeats after a long frame are caught up in that frame.
    static void InvokeRepeating(EngineObject* owner, std::string name, float delaySeconds,
                                float intervalSeconds, Call fn, TimeMode mode = TimeMode::GAME);
    // Cancels the owner's pending calls of that name (owner null: the owner-less ones).
    static void CancelInvoke(const EngineObject* owner, std::string_view name);
    // Cancels all of the owner's pending calls.
    static void CancelInvoke(const EngineObject* owner);
    static bool IsInvoking(const EngineObject* owner, std::string_view name);
    static bool IsInvoking(const EngineObject* owner);

    // The frame loop: runs every call that is due.
    static void RunDueCalls();
    static std::size_t PendingCount();
    // Drops every pending call (engine reset).
    static void Reset();
};

} // namespace km
