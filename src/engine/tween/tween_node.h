// The inside of a tween: timing (delay, loops, ease), callbacks and the step that applies a
// position on the tween's timeline. Handles (Tween, Sequence) point here; the manager owns
// the top-level nodes, a sequence owns its children. Only the tween library includes this.
#pragma once

#include "engine/core/color.h"
#include "engine/core/vector.h"
#include "engine/tween/animation_curve.h"
#include "engine/tween/easing.h"
#include "engine/tween/tween_pool.h"
#include "engine/tween/tween_types.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace km::detail {

class TweenNode {
public:
    virtual ~TweenNode() = default;

    // Options.
    float delay = 0.0f;
    float duration = 0.0f; // one cycle, seconds
    int loops = 1;         // -1 = forever
    LoopType loopType = LoopType::RESTART;
    Ease ease = kDefaultEase;
    std::shared_ptr<const AnimationCurve> curve; // overrides `ease` when set
    bool relative = false;
    UpdateType updateType = UpdateType::GAME_TIME;
    float timeScale = 1.0f; // this tween's own speed on top of its clock
    const void* target = nullptr;
    // The object the tween acts on (Kill by object finds it too) and whether it still lives.
    const void* objectKey = nullptr;
    std::weak_ptr<void> linkToken; // life token of an engine object
    bool hasLinkToken = false;
    TweenLink link;

    std::function<void()> onStart;
    std::function<void()> onUpdate;
    std::function<void()> onStepComplete;
    std::function<void()> onComplete;
    std::function<void()> onKill;

    // State.
    bool started = false;
    bool completed = false;
    bool killed = false;
    bool paused = false;
    bool nested = false; // owned and driven by a sequence
    double delayElapsed = 0.0;
    double position = 0.0; // seconds into the timeline after the delay, loops included
    int cycle = -1;        // loop cycle last applied
    // Where the manager holds this top-level node (its key table row); npos before it is added.
    static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);
    std::size_t slot = kNoSlot;

    bool IsInfinite() const { return loops < 0; }
    // Delay plus every loop; infinite for endless loops.
    double FullDuration() const;
    bool LinkAlive() const { return (!hasLinkToken || !linkToken.expired()) && (!link || link()); }
    bool Matches(const void* key) const { return key != nullptr && (key == target || key == objectKey); }

    // Top-level step: spends the delay, then moves the timeline on by `seconds`.
    void Advance(double seconds);
    // Puts the timeline at `pos` (seconds after the delay), starting the tween first if needed,
    // applying the value and raising the callbacks that this step crosses.
    void Goto(double pos);
    // Jumps to the end: the last cycle's end for finite loops, the current cycle's end for
    // endless ones. Raises OnComplete once.
    void CompleteNow();
    // Marks the node dead and raises OnKill; children of a sequence die with it.
    virtual void MarkKilled(bool raiseCallbacks);
    // Path tweens turn their target along the path; false for every other kind.
    virtual bool SetOrientToPath(float /*angleOffsetDegrees*/) { return false; }

protected:
    // Captures start values when the tween starts (after its delay).
    virtual void Startup() = 0;
    // Applies eased progress `e` (0 = start, 1 = end) for loop cycle `cycleIndex`.
    virtual void Apply(float e, int cycleIndex) = 0;
    // A new loop cycle begins (sequences rewind their children here).
    virtual void BeginCycle(int /*cycleIndex*/) {}

private:
    void ApplyAt(int cycleIndex, double inCycle);
    void Start();
    void Finish();
};

// Arithmetic on the value kinds a tween can move (Color has no operators of its own).
inline float ValueAdd(float a, float b) {
    return a + b;
}
inline float ValueSub(float a, float b) {
    return a - b;
}
inline float ValueScale(float a, float s) {
    return a * s;
}
inline Vector3 ValueAdd(const Vector3& a, const Vector3& b) {
    return a + b;
}
inline Vector3 ValueSub(const Vector3& a, const Vector3& b) {
    return a - b;
}
inline Vector3 ValueScale(const Vector3& a, float s) {
    return a * s;
}
inline Color ValueAdd(const Color& a, const Color& b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}
inline Color ValueSub(const Color& a, const Color& b) {
    return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a};
}
inline Color ValueScale(const Color& a, float s) {
    return {a.r * s, a.g * s, a.b * s, a.a * s};
}

// Progress between two ends, exact at both so a tween lands on its end value.
template <class T> T LerpExact(const T& a, const T& b, float e) {
    if (e == 0.0f) {
        return a;
    }
    if (e == 1.0f) {
        return b;
    }
    return ValueAdd(a, ValueScale(ValueSub(b, a), e));
}

// A value moved between two ends through a getter and a setter.
template <class T> class ValueTweenNode : public TweenNode {
public:
    std::function<T()> getter;
    std::function<void(T)> setter;
    T endParam{};
    std::optional<T> fromValue;

    T startValue{};
    T endValue{};

protected:
    void Startup() override {
        startValue = fromValue ? *fromValue : (getter ? getter() : T{});
        endValue = relative ? ValueAdd(startValue, endParam) : endParam;
    }
    void Apply(float e, int cycleIndex) override {
        if (!setter) {
            return;
        }
        if (loopType == LoopType::INCREMENTAL && cycleIndex > 0) {
            const T offset = ValueScale(ValueSub(endValue, startValue), static_cast<float>(cycleIndex));
            setter(LerpExact<T>(ValueAdd(startValue, offset), ValueAdd(endValue, offset), e));
        } else {
            setter(LerpExact<T>(startValue, endValue, e));
        }
    }
};

class SequenceNode : public TweenNode {
public:
    struct Item {
        std::shared_ptr<TweenNode> tween; // or a callback
        std::function<void()> callback;
        double at = 0.0;
        bool fired = false;
    };
    std::vector<Item, TweenPoolAllocator<Item>> items;
    double lastItemStart = 0.0; // where Join puts the next item
    double local = 0.0;         // sequence time last applied
    double contentEnd = 0.0;    // the timeline's length, fixed when the sequence starts

    // Length of the items laid out so far (what Append builds on).
    double ContentDuration() const;
    void MarkKilled(bool raiseCallbacks) override;

protected:
    void Startup() override;
    void Apply(float e, int cycleIndex) override;
    void BeginCycle(int cycleIndex) override;

private:
    void Visit(Item& item, bool forward);
};

} // namespace km::detail
