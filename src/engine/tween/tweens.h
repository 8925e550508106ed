// Making tweens. Transform tweens target their Transform (and are found by Kill with the
// Transform or its GameObject) and stop silently when the object is freed. Start values are
// read when a tween starts (after its delay), so tweens chained in a sequence pick up where
// the previous one left the object. Durations are in seconds of game time unless
// SetUpdate(UpdateType::REAL_TIME) is chosen.
#pragma once

#include "engine/core/color.h"
#include "engine/core/vector.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_path.h"

#include <functional>
#include <vector>

namespace km {

class Transform;

class Tweens {
public:
    // Shakes: the default number of direction changes per second and how far (degrees) each new
    // direction may stray from the opposite of the last one.
    static constexpr int kDefaultVibrato = 10;
    static constexpr float kDefaultRandomness = 90.0f;

    // World position.
    static Tween Move(Transform& transform, Vector3 to, float seconds);
    static Tween MoveLocal(Transform& transform, Vector3 to, float seconds);
    // Local scale; the float form sets all three axes.
    static Tween Scale(Transform& transform, Vector3 to, float seconds);
    static Tween Scale(Transform& transform, float to, float seconds);
    // Rotation about z in degrees, world and local; 360 turns a full circle (no shortest way).
    static Tween Rotate(Transform& transform, float toDegrees, float seconds);
    static Tween RotateLocal(Transform& transform, float toDegrees, float seconds);

    // Shakes the local position in the x/y plane around where it was, and ends exactly there.
    // `strength` is the largest offset, `vibrato` the direction changes per second; fadeOut
    // shrinks the offsets towards the end. Linear ease by default.
    static Tween Shake(Transform& transform, float seconds, float strength, int vibrato = kDefaultVibrato,
                       float randomness = kDefaultRandomness, bool fadeOut = true);
    // Same for the local rotation (strength in degrees) and the local scale (x and y).
    static Tween ShakeRotation(Transform& transform, float seconds, float strengthDegrees,
                               int vibrato = kDefaultVibrato, float randomness = kDefaultRandomness,
                               bool fadeOut = true);
    static Tween ShakeScale(Transform& transform, float seconds, float strength,
                            int vibrato = kDefaultVibrato, float randomness = kDefaultRandomness,
                            bool fadeOut = true);

    // Along a path from the current world position through `waypoints` (the last is the end),
    // at even speed. SetRelative makes the waypoints offsets from the start.
    static Tween Path(Transform& transform, std::vector<Vector3> waypoints, float seconds,
                      PathType type = PathType::CATMULL_ROM, int resolution = TweenPath::kDefaultResolution);
    static Tween PathLocal(Transform& transform, std::vector<Vector3> waypoints, float seconds,
                           PathType type = PathType::CATMULL_ROM,
                           int resolution = TweenPath::kDefaultResolution);

    // Any value through a getter (read when the tween starts) and a setter. Give the tween a
    // link (SetLink) when the setter touches an object that may be destroyed.
    static Tween To(std::function<float()> getter, std::function<void(float)> setter, float to,
                    float seconds);
    static Tween To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 to,
                    float seconds);
    static Tween To(std::function<Color()> getter, std::function<void(Color)> setter, Color to,
                    float seconds);
    // From a fixed start value instead of a getter.
    static Tween FromTo(std::function<void(float)> setter, float from, float to, float seconds);
    static Tween FromTo(std::function<void(Vector3)> setter, Vector3 from, Vector3 to, float seconds);
    static Tween FromTo(std::function<void(Color)> setter, Color from, Color to, float seconds);

    // Calls `callback` after `seconds` (its OnComplete).
    static Tween DelayedCall(float seconds, std::function<void()> callback);
    // An empty sequence, linear ease; fill it before its first step.
    static Sequence NewSequence();

    // Every running top-level tween whose target (or object) is `target`; complete = true
    // first sends each to its end and raises its OnComplete. Returns how many were killed.
    static int Kill(const void* target, bool complete = false);
    static int Complete(const void* target);
    static bool IsTweening(const void* target);
    static int KillAll(bool complete = false);

private:
    static Tween Wrap(const std::shared_ptr<detail::TweenNode>& node);
};

} // namespace km
