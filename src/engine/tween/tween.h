// Handles to running tweens. A handle is cheap to copy and safe to keep after its tween died:
// every call on a dead handle does nothing and IsActive() says false. Options chain:
//   Tweens::Move(t, to, 0.3f).SetEase(Ease::IN_SINE).SetDelay(0.1f).OnComplete([] { ... });
// Callbacks run on the main thread inside TweenManager::Update, in creation order of the tweens.
#pragma once

#include "engine/tween/animation_curve.h"
#include "engine/tween/easing.h"
#include "engine/tween/tween_types.h"

#include <functional>
#include <memory>

namespace km {

class EngineObject;

namespace detail {
class TweenNode;
class SequenceNode;
} // namespace detail

class Tween {
public:
    // An empty handle: not active, every call does nothing.
    Tween() = default;

    // Alive: not yet completed or killed (a finished tween is removed at once).
    bool IsActive() const;
    // Active, not paused and past its delay.
    bool IsPlaying() const;
    bool IsPaused() const;
    // Seconds of one loop cycle, without the delay.
    float Duration() const;
    // Delay plus all loops; infinity for endless loops; 0 for a dead handle.
    float FullDuration() const;
    // Seconds played after the delay, loops included.
    float Elapsed() const;
    // Loop cycles finished so far.
    int CompletedLoops() const;

    // Seconds to wait before starting; start values are read when the delay ends.
    Tween& SetDelay(float seconds);
    Tween& SetEase(Ease ease);
    // The curve's time range is stretched over the tween's duration.
    Tween& SetEase(const AnimationCurve& curve);
    // loops: number of cycles, -1 for endless. Inside a sequence endless loops become 1.
    Tween& SetLoops(int loops, LoopType type = LoopType::RESTART);
    // The end value is an offset from the start value.
    Tween& SetRelative(bool relative = true);
    Tween& SetUpdate(UpdateType type);
    // Plays this tween faster (> 1) or slower; 0 holds it. Can change while it runs.
    Tween& SetTimeScale(float scale);
    // Key for Tweens::Kill; transform tweens already carry their transform and its object.
    Tween& SetTarget(const void* key);
    // Ties the tween's life to an object or component: once it is freed the tween stops without
    // callbacks.
    Tween& SetLink(const EngineObject& object);
    Tween& SetLink(TweenLink alive);
    // Path tweens: turn the target's z rotation along the direction of travel.
    Tween& SetOrientToPath(float angleOffsetDegrees = 0.0f);

    // Once, when the delay has passed and the start values are read.
    Tween& OnStart(std::function<void()> callback);
    // Every step, after the value is applied.
    Tween& OnUpdate(std::function<void()> callback);
    // At the end of each loop cycle.
    Tween& OnStepComplete(std::function<void()> callback);
    // In the step the tween reaches its end, after the end value is applied.
    Tween& OnComplete(std::function<void()> callback);
    // When the tween dies by completion or Kill (not when its linked object was destroyed).
    Tween& OnKill(std::function<void()> callback);

    // complete = true first jumps to the end value and raises OnComplete.
    void Kill(bool complete = false);
    // Jumps to the end (endless loops: the end of the current cycle), raises OnComplete, dies.
    void Complete();
    void Pause();
    void Play();

    bool operator==(const Tween& other) const;

protected:
    explicit Tween(const std::shared_ptr<detail::TweenNode>& node);
    std::shared_ptr<detail::TweenNode> Lock() const { return node.lock(); }
    // The node while it lives, without taking a share of it: for calls that run no callbacks,
    // so nothing can free the node under them.
    detail::TweenNode* Peek() const { return node.expired() ? nullptr : raw; }
    std::weak_ptr<detail::TweenNode> node;
    detail::TweenNode* raw = nullptr;

    friend class Tweens;
    friend class Sequence;
};

// A timeline of tweens and callbacks, played as one tween. Items are laid out before the
// sequence starts (its first step); its children then belong to it and are driven by it.
// Without SetLink it is linked to the object of its first transform (or linked) child, so its
// callbacks never run after that object is gone.
class Sequence : public Tween {
public:
    Sequence() = default;

    // Starts the tween when everything added so far has finished.
    Sequence& Append(const Tween& tween);
    // Starts the tween together with the item added last.
    Sequence& Join(const Tween& tween);
    // Starts the tween at `atSeconds` into the sequence.
    Sequence& Insert(float atSeconds, const Tween& tween);
    Sequence& AppendInterval(float seconds);
    // Pushes everything added so far later by `seconds`.
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(float atSeconds, std::function<void()> callback);

    Sequence& SetDelay(float seconds) { return Chain(Tween::SetDelay(seconds)); }
    Sequence& SetEase(Ease ease) { return Chain(Tween::SetEase(ease)); }
    Sequence& SetEase(const AnimationCurve& curve) { return Chain(Tween::SetEase(curve)); }
    Sequence& SetLoops(int loops, LoopType type = LoopType::RESTART) {
        return Chain(Tween::SetLoops(loops, type));
    }
    Sequence& SetUpdate(UpdateType type) { return Chain(Tween::SetUpdate(type)); }
    Sequence& SetTimeScale(float scale) { return Chain(Tween::SetTimeScale(scale)); }
    Sequence& SetTarget(const void* key) { return Chain(Tween::SetTarget(key)); }
    Sequence& SetLink(const EngineObject& object) { return Chain(Tween::SetLink(object)); }
    Sequence& SetLink(TweenLink alive) { return Chain(Tween::SetLink(std::move(alive))); }
    Sequence& OnStart(std::function<void()> callback) { return Chain(Tween::OnStart(std::move(callback))); }
    Sequence& OnUpdate(std::function<void()> callback) { return Chain(Tween::OnUpdate(std::move(callback))); }
    Sequence& OnStepComplete(std::function<void()> callback) {
        return Chain(Tween::OnStepComplete(std::move(callback)));
    }
    Sequence& OnComplete(std::function<void()> callback) {
        return Chain(Tween::OnComplete(std::move(callback)));
    }
    Sequence& OnKill(std::function<void()> callback) { return Chain(Tween::OnKill(std::move(callback))); }

private:
    explicit Sequence(const std::shared_ptr<detail::TweenNode>& node) : Tween(node) {}
    Sequence& Chain(Tween&) { return *this; }
    detail::SequenceNode* LockForEdit(const char* operation) const;
    void AddItem(double at, const Tween& tween, const char* operation);

    friend class Tweens;
};

} // namespace km
