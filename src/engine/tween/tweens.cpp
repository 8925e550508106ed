/*
 * Builds the nodes behind the public tween calls and hands them to the manager. A factory fills a
 * node with closures that read and write the moved value, registers it and wraps it in a handle.
 * Nothing is read at that moment: the node's Startup captures the start value once the delay is
 * over, and Apply then writes a value for each eased progress it is given. Closures on a Transform
 * hold a bare pointer, so those nodes also carry the object's life token. Kill, Complete and the
 * queries go straight to the manager.
 */
#include "engine/tween/tweens.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/tween/tween_manager.h"
#include "engine/tween/tween_node.h"
#include "engine/tween/tween_pool.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace km {

namespace {

constexpr float kDegreesToRadians = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadiansToDegrees = 180.0f / std::numbers::pi_v<float>;
// Fraction of the path looked ahead to find the direction of travel.
constexpr float kOrientLookAhead = 0.001f;

// Shakes `getter`'s value around its start through random offsets and back to the start.
class ShakeNode : public detail::TweenNode {
public:
    std::function<Vector3()> getter;
    std::function<void(const Vector3&)> setter;
    Vector3 strength;
    // Swings per second, not per shake: Startup multiplies it by the duration.
    int vibrato = Tweens::kDefaultVibrato;
    // Degrees by which each swing may stray from the exact opposite of the last one; 0 shakes
    // along a single line, 180 allows any direction.
    float randomness = Tweens::kDefaultRandomness;
    bool fadeOut = true;

protected:
    void Startup() override {
        start = getter();
        // At least two offsets, so that one real swing remains beside the closing zero however
        // short the shake is. Vibrato 10 over 0.5 s gives 5: four swings and the zero.
        const int count = std::max(2, static_cast<int>(std::lround(static_cast<float>(vibrato) * duration)));
        // The generator is shared, so the order in which shakes start decides which numbers each
        // one draws.
        RandomGenerator& random = TweenManager::ShakeRandom();
        offsets.assign(static_cast<std::size_t>(count), Vector3{});
        float angle = random.Range(0.0f, 360.0f);
        // Stops one short of the end, leaving the last offset at the zero that assign put there.
        for (int i = 0; i < count - 1; ++i) {
            if (i > 0) {
                // Roughly back the other way, so the object vibrates rather than drifts.
                angle = angle - 180.0f + random.Range(-randomness, randomness);
            }
            // Linear fade by position in the list: with 5 offsets the swings are scaled by 1, 0.8,
            // 0.6 and 0.4.
            const float fade = fadeOut ? static_cast<float>(count - i) / static_cast<float>(count) : 1.0f;
            const float c = std::cos(angle * kDegreesToRadians);
            const float s = std::sin(angle * kDegreesToRadians);
            // x and z share the cosine, so a strength given in z alone makes a swing on one axis,
            // as ShakeRotation needs.
            offsets[static_cast<std::size_t>(i)] =
                Vector3{c * strength.x, s * strength.y, c * strength.z} * fade;
        }
    }

    void Apply(float e, int /*cycleIndex*/) override {
        // Restores the captured start exactly at both ends. It also catches eases that overshoot:
        // a negative progress would otherwise be cast to an unsigned index.
        if (e <= 0.0f || e >= 1.0f) {
            setter(start);
            return;
        }
        // Each offset gets an equal share of the progress. With 5 offsets and e = 0.5, scaled is
        // 2.5, so the value is half way from offsets[1] to offsets[2]; the first share starts from
        // zero.
        const float scaled = e * static_cast<float>(offsets.size());
        // The cap covers a progress just under 1 whose product rounds up to the offset count.
        const std::size_t index = std::min(static_cast<std::size_t>(scaled), offsets.size() - 1);
        const float s = scaled - static_cast<float>(index);
        const Vector3 from = index == 0 ? Vector3{} : offsets[index - 1];
        setter(start + from + (offsets[index] - from) * s);
    }

private:
    Vector3 start;
    std::vector<Vector3> offsets; // the last is zero: the shake ends where it began
};

// Moves a value along a TweenPath and can turn the object to face its travel. The path is built in
// Startup rather than in the factory because its first point is wherever the object stands when
// the tween starts.
class PathNode : public detail::TweenNode {
public:
    std::function<Vector3()> getter;
    std::function<void(const Vector3&)> setter;
    std::function<void(float)> rotationSetter;
    std::vector<Vector3> waypoints;
    PathType pathType = PathType::CATMULL_ROM;
    int resolution = TweenPath::kDefaultResolution;
    bool orient = false;
    float orientOffsetDegrees = 0.0f;

    // Only stores the settings, which Apply reads on each step; returning true tells the caller
    // that this kind of node can orient.
    bool SetOrientToPath(float angleOffsetDegrees) override {
        orient = true;
        orientOffsetDegrees = angleOffsetDegrees;
        return true;
    }

protected:
    void Startup() override {
        const Vector3 start = getter();
        std::vector<Vector3> points;
        points.reserve(waypoints.size() + 1);
        points.push_back(start);
        for (const Vector3& p : waypoints) {
            // Relative waypoints are all measured from the start, not from one another: a start at
            // x = 5 with 1 and 2 gives 6 and 7.
            points.push_back(relative ? start + p : p);
        }
        path = TweenPath(std::move(points), pathType, resolution);
    }

    void Apply(float e, int /*cycleIndex*/) override {
        // A progress outside 0 to 1 from an overshooting ease is held at the path's ends.
        const Vector3 p = path.PointAtPercent(e);
        setter(p);
        if (orient && rotationSetter) {
            const float ahead = std::min(e + kOrientLookAhead, 1.0f);
            // Derived from `ahead` after its clamp, so the window keeps its width at the end of
            // the path: e = 1 compares 0.998 with 1. At the start it shrinks to 0 and 0.001
            // instead of going negative.
            const float behind = std::max(ahead - 2.0f * kOrientLookAhead, 0.0f);
            const Vector3 d = path.PointAtPercent(ahead) - path.PointAtPercent(behind);
            // With no movement in the plane there is no direction; atan2 would give 0 and snap the
            // object round, so the last rotation is kept.
            if (d.x != 0.0f || d.y != 0.0f) {
                rotationSetter(std::atan2(d.y, d.x) * kRadiansToDegrees + orientOffsetDegrees);
            }
        }
    }

private:
    TweenPath path;
};

// Nothing to move: a timed slot for DelayedCall.
class EmptyNode : public detail::TweenNode {
protected:
    void Startup() override {}
    void Apply(float, int) override {}
};

using NodePtr = std::shared_ptr<detail::TweenNode>;

// Takes the node and its reference count from the pool as one block; the allocator stored with the
// count returns that block when the last reference goes.
template <class T> std::shared_ptr<T> NewNode() {
    return std::allocate_shared<T>(detail::TweenPoolAllocator<T>());
}

// The factories call this last, so the manager receives a node whose fields are already filled in.
// Returning the node lets them end with the call.
NodePtr Register(NodePtr node) {
    TweenManager::Add(node);
    return node;
}

// Ties a node to a Transform: it can be found by the Transform or by its game object, and
// LinkAlive turns false once the life token expires. The closures' bare pointers depend on that
// token.
void Bind(detail::TweenNode& node, Transform& transform, float seconds) {
    node.duration = std::max(seconds, 0.0f);
    node.target = &transform;
    node.objectKey = transform.gameObject();
    node.linkToken = transform.WeakToken();
    // An unset weak_ptr also reports expired, so this flag is what tells a dead object from a node
    // that never had one.
    node.hasLinkToken = true;
}

// Shared by the move, scale and rotate tweens. `to` is stored as a parameter, not as the final
// end: Startup adds it to the start value when the tween is relative.
template <class T>
NodePtr TransformValue(Transform& transform, float seconds, T to, std::function<T()> getter,
                       std::function<void(T)> setter) {
    auto node = NewNode<detail::ValueTweenNode<T>>();
    Bind(*node, transform, seconds);
    node->getter = std::move(getter);
    node->setter = std::move(setter);
    node->endParam = to;
    return Register(node);
}

// Unlike TransformValue this sets no target and no life token, so whatever the closures capture
// must outlive the tween unless the caller gives it a link.
template <class T>
NodePtr Value(std::function<T()> getter, std::function<void(T)> setter, std::optional<T> from, T to,
              float seconds) {
    auto node = NewNode<detail::ValueTweenNode<T>>();
    node->duration = std::max(seconds, 0.0f);
    node->getter = std::move(getter);
    node->setter = std::move(setter);
    // When present, Startup uses this and never calls the getter, which is why FromTo can pass a
    // null one.
    node->fromValue = from;
    node->endParam = to;
    return Register(node);
}

NodePtr MakeShake(Transform& transform, float seconds, Vector3 strength, int vibrato, float randomness,
                  bool fadeOut, std::function<Vector3()> getter, std::function<void(const Vector3&)> setter) {
    auto node = NewNode<ShakeNode>();
    Bind(*node, transform, seconds);
    // The swings are already spaced evenly over the progress; a curved ease would crowd them
    // together at one end.
    node->ease = Ease::LINEAR;
    node->getter = std::move(getter);
    node->setter = std::move(setter);
    node->strength = strength;
    node->vibrato = std::max(vibrato, 1);
    // Startup draws from -randomness to +randomness, so 180 already covers the full circle.
    node->randomness = std::clamp(randomness, 0.0f, 180.0f);
    node->fadeOut = fadeOut;
    return Register(node);
}

NodePtr MakePath(Transform& transform, std::vector<Vector3> waypoints, float seconds, PathType type,
                 int resolution, bool local) {
    auto node = NewNode<PathNode>();
    Bind(*node, transform, seconds);
    Transform* t = &transform;
    // Getter, setter and rotation must all use the same space, or the path would start from a
    // point measured in the other one.
    if (local) {
        node->getter = [t] { return t->localPosition(); };
        node->setter = [t](const Vector3& v) { t->SetLocalPosition(v); };
        node->rotationSetter = [t](float degrees) { t->SetLocalRotationDegrees(degrees); };
    } else {
        node->getter = [t] { return t->position(); };
        node->setter = [t](const Vector3& v) { t->SetPosition(v); };
        node->rotationSetter = [t](float degrees) { t->SetRotationDegrees(degrees); };
    }
    node->waypoints = std::move(waypoints);
    node->pathType = type;
    node->resolution = std::max(resolution, 1);
    return Register(node);
}

} // namespace

Tween Tweens::Wrap(const std::shared_ptr<detail::TweenNode>& node) {
    return Tween(node);
}

Tween Tweens::Move(Transform& transform, Vector3 to, float seconds) {
    Transform* t = &transform;
    // The type is spelled out because a template argument cannot be deduced from a lambda passed
    // as a std::function.
    return Wrap(TransformValue<Vector3>(
        transform, seconds, to, [t] { return t->position(); }, [t](const Vector3& v) { t->SetPosition(v); }));
}

Tween Tweens::MoveLocal(Transform& transform, Vector3 to, float seconds) {
    Transform* t = &transform;
    return Wrap(TransformValue<Vector3>(
        transform, seconds, to, [t] { return t->localPosition(); },
        [t](const Vector3& v) { t->SetLocalPosition(v); }));
}

Tween Tweens::Scale(Transform& transform, Vector3 to, float seconds) {
    Transform* t = &transform;
    return Wrap(TransformValue<Vector3>(
        transform, seconds, to, [t] { return t->localScale(); },
        [t](const Vector3& v) { t->SetLocalScale(v); }));
}

Tween Tweens::Scale(Transform& transform, float to, float seconds) {
    return Scale(transform, Vector3{to, to, to}, seconds);
}

// Angles are blended as plain numbers, with no search for the shorter way round: from 350 to 10
// the object turns back through 340 degrees.
Tween Tweens::Rotate(Transform& transform, float toDegrees, float seconds) {
    Transform* t = &transform;
    return Wrap(TransformValue<float>(
        transform, seconds, toDegrees, [t] { return t->rotationDegrees(); },
        [t](const float& v) { t->SetRotationDegrees(v); }));
}

Tween Tweens::RotateLocal(Transform& transform, float toDegrees, float seconds) {
    Transform* t = &transform;
    return Wrap(TransformValue<float>(
        transform, seconds, toDegrees, [t] { return t->localRotationDegrees(); },
        [t](const float& v) { t->SetLocalRotationDegrees(v); }));
}

Tween Tweens::Shake(Transform& transform, float seconds, float strength, int vibrato, float randomness,
                    bool fadeOut) {
    Transform* t = &transform;
    // Zero strength in z keeps the shake in the x-y plane. The offsets apply to the local
    // position, measured from where it was when the shake started.
    return Wrap(MakeShake(
        transform, seconds, Vector3{strength, strength, 0.0f}, vibrato, randomness, fadeOut,
        [t] { return t->localPosition(); }, [t](const Vector3& v) { t->SetLocalPosition(v); }));
}

Tween Tweens::ShakeRotation(Transform& transform, float seconds, float strengthDegrees, int vibrato,
                            float randomness, bool fadeOut) {
    Transform* t = &transform;
    // The single angle travels in the z of a vector so that ShakeNode can serve positions, scales
    // and rotations alike.
    return Wrap(MakeShake(
        transform, seconds, Vector3{0.0f, 0.0f, strengthDegrees}, vibrato, randomness, fadeOut,
        [t] {
            return Vector3{0.0f, 0.0f, t->localRotationDegrees()};
        },
        [t](const Vector3& v) { t->SetLocalRotationDegrees(v.z); }));
}

Tween Tweens::ShakeScale(Transform& transform, float seconds, float strength, int vibrato, float randomness,
                         bool fadeOut) {
    Transform* t = &transform;
    return Wrap(MakeShake(
        transform, seconds, Vector3{strength, strength, 0.0f}, vibrato, randomness, fadeOut,
        [t] { return t->localScale(); }, [t](const Vector3& v) { t->SetLocalScale(v); }));
}

Tween Tweens::Path(Transform& transform, std::vector<Vector3> waypoints, float seconds, PathType type,
                   int resolution) {
    return Wrap(MakePath(transform, std::move(waypoints), seconds, type, resolution, false));
}

Tween Tweens::PathLocal(Transform& transform, std::vector<Vector3> waypoints, float seconds, PathType type,
                        int resolution) {
    return Wrap(MakePath(transform, std::move(waypoints), seconds, type, resolution, true));
}

Tween Tweens::To(std::function<float()> getter, std::function<void(float)> setter, float to, float seconds) {
    return Wrap(Value<float>(std::move(getter), std::move(setter), std::nullopt, to, seconds));
}

Tween Tweens::To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 to,
                 float seconds) {
    return Wrap(Value<Vector3>(std::move(getter), std::move(setter), std::nullopt, to, seconds));
}

Tween Tweens::To(std::function<Color()> getter, std::function<void(Color)> setter, Color to, float seconds) {
    return Wrap(Value<Color>(std::move(getter), std::move(setter), std::nullopt, to, seconds));
}

Tween Tweens::FromTo(std::function<void(float)> setter, float from, float to, float seconds) {
    return Wrap(Value<float>(nullptr, std::move(setter), from, to, seconds));
}

Tween Tweens::FromTo(std::function<void(Vector3)> setter, Vector3 from, Vector3 to, float seconds) {
    return Wrap(Value<Vector3>(nullptr, std::move(setter), from, to, seconds));
}

Tween Tweens::FromTo(std::function<void(Color)> setter, Color from, Color to, float seconds) {
    return Wrap(Value<Color>(nullptr, std::move(setter), from, to, seconds));
}

// The whole wait is the node's delay and its duration stays 0, so completion, and with it the
// callback, follows as soon as the delay is spent. A negative time counts as 0.
Tween Tweens::DelayedCall(float seconds, std::function<void()> callback) {
    auto node = NewNode<EmptyNode>();
    node->delay = std::max(seconds, 0.0f);
    node->onComplete = std::move(callback);
    return Wrap(Register(node));
}

Sequence Tweens::NewSequence() {
    auto node = NewNode<detail::SequenceNode>();
    // Keeps sequence time even, so the children's own eases are not bent by a second one.
    node->ease = Ease::LINEAR;
    // Added directly rather than through Register, which would return a plain TweenNode pointer
    // and lose the sequence type the handle is made from.
    TweenManager::Add(node);
    return Sequence(node);
}

// For tweens made on a Transform, the key may be the Transform or its game object, since Bind
// records both.
int Tweens::Kill(const void* target, bool complete) {
    return TweenManager::Kill(target, complete);
}

int Tweens::Complete(const void* target) {
    return TweenManager::Complete(target);
}

bool Tweens::IsTweening(const void* target) {
    return TweenManager::IsTweening(target);
}

int Tweens::KillAll(bool complete) {
    return TweenManager::KillAll(complete);
}

} // namespace km
