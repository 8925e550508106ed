// Timed routines as C++20 coroutines. A function returning Routine may co_await
// WaitForSeconds, WaitForSecondsRealtime, WaitForEndOfFrame, NextFrame, WaitUntil, WaitWhile,
// another Routine (runs it to its end) or a RoutineHandle (waits until it stops).
// Routines::Start (or Component::StartCoroutine) runs the routine at once up to its first
// wait; the frame loop resumes it in the scheduler phase (END_OF_FRAME for WaitForEndOfFrame).
// Every wait but WaitForEndOfFrame lasts at least until the next frame. A routine stops with
// its owner: when the owning component is destroyed or its GameObject is deactivated. An
// exception thrown inside a routine is logged and stops that routine.
// A lambda routine must not capture: its frame outlives the lambda object. Pass what it
// needs as parameters (they are copied into the frame), e.g.
//   StartCoroutine([](ObjectRef<GameObject> tile) -> Routine { co_await NextFrame(); ... }(tile));
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace km {

class EngineObject;
class RoutineHandle;

namespace detail {

struct RoutineRunner;

struct RoutineWait {
    enum class Kind { NONE = 0, GAME_TIME = 1, REAL_TIME = 2, NEXT_FRAME = 3, END_OF_FRAME = 4, UNTIL = 5 };
    Kind kind = Kind::NONE;
    double seconds = 0.0;
    std::function<bool()> until;
};

} // namespace detail

// The return type of a routine. Move-only; it owns the coroutine until it is started or
// awaited. A Routine that is never started does not run.
class [[nodiscard]] Routine {
public:
    struct promise_type {
        detail::RoutineRunner* runner = nullptr;
        std::coroutine_handle<promise_type> continuation;

        Routine get_return_object() {
            return Routine{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return static_cast<bool>(handle_); }
    // Hands the coroutine over (to the runner); this Routine is then empty.
    Handle Release() { return std::exchange(handle_, {}); }

    // co_await on a routine runs it inside the awaiting routine, to its end.
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() & noexcept { return Awaiter{handle_}; }
    Awaiter operator co_await() && noexcept { return Awaiter{handle_}; }

private:
    explicit Routine(Handle handle) : handle_(handle) {}
    Handle handle_;
};

namespace detail {

// Parks the running routine on a wait; used by the awaiters below.
void Suspend(Routine::Handle leaf, RoutineWait wait);

struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { Suspend(h, std::move(wait)); }
    void await_resume() const noexcept {}
};

} // namespace detail

// Waits `seconds` of game time (scaled; stands still while timeScale is 0).
inline detail::WaitAwaiter WaitForSeconds(float seconds) {
    return {{detail::RoutineWait::Kind::GAME_TIME, seconds, {}}};
}
// Waits `seconds` on the real-time clock (Time::realtimeSinceStartup).
inline detail::WaitAwaiter WaitForSecondsRealtime(float seconds) {
    return {{detail::RoutineWait::Kind::REAL_TIME, seconds, {}}};
}
// Resumes in this frame's END_OF_FRAME phase (the next frame's when already past it).
inline detail::WaitAwaiter WaitForEndOfFrame() {
    return {{detail::RoutineWait::Kind::END_OF_FRAME, 0.0, {}}};
}
// Resumes in the next frame's scheduler phase.
inline detail::WaitAwaiter NextFrame() {
    return {{detail::RoutineWait::Kind::NEXT_FRAME, 0.0, {}}};
}
// Resumes in the first scheduler phase, from the next frame on, in which `predicate` is true.
inline detail::WaitAwaiter WaitUntil(std::function<bool()> predicate) {
    return {{detail::RoutineWait::Kind::UNTIL, 0.0, std::move(predicate)}};
}
inline detail::WaitAwaiter WaitWhile(std::function<bool()> predicate) {
    return WaitUntil([p = std::move(predicate)] { return !p(); });
}

// Names one started routine; stays valid (and reports IsRunning false) after it ends.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::uint64_t id) : id_(id) {}
    std::uint64_t id() const { return id_; }
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    bool operator==(const RoutineHandle&) const = default;

    // co_await on a handle waits until that routine has stopped.
    detail::WaitAwaiter operator co_await() const {
        return WaitUntil([h = *this] { return !h.IsRunning(); });
    }

private:
    std::uint64_t id_ = 0;
};

class Routines {
public:
    // Runs `routine` now up to its first wait. With an owner, the routine stops with it.
    // An empty routine gives a handle that is not running.
    static RoutineHandle Start(Routine routine, EngineObject* owner = nullptr);
    // Stops the routine (and the routines it is awaiting). Safe from inside the routine
    // itself: it then stops at its next wait.
    static void Stop(RoutineHandle handle);
    static void StopAll(const EngineObject* owner);
    static bool IsRunning(RoutineHandle handle);
    static std::size_t RunningCount();

    // The frame loop: resumes routines whose wait is over (scheduler phase) and those
    // waiting for the end of the frame.
    static void ResumeDue();
    static void ResumeEndOfFrame();
    // Stops every routine (engine reset).
    static void Reset();
};

inline bool RoutineHandle::IsRunning() const {
    return Routines::IsRunning(*this);
}

} // namespace km
